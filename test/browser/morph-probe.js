// Put into a page before a keyed-patch case runs there: `__morphProbe(c, morph,
// rules)` morphs a scratch box from `c.before` through each markup of `c.steps`,
// after `c.live` put a node into the live tree as effects would. It notes the
// probed elements first, so the result tells which are still the same ones.
export function installMorphProbe() {
  globalThis.__morphProbe = (c, morph, rules) => {
    const box = document.createElement('div');
    document.body.appendChild(box);
    box.innerHTML = c.before;
    if (c.live) box.querySelector(c.live.at).insertAdjacentHTML(c.live.where, c.live.html);
    const was = {};
    for (const [name, sel] of Object.entries(c.probe ?? {})) was[name] = box.querySelector(sel);
    const records = [];
    const obs = new MutationObserver((rs) => records.push(...rs));
    obs.observe(box, { subtree: true, childList: true, attributes: true, characterData: true });
    for (const html of c.steps) {
      const tpl = document.createElement('template');
      tpl.innerHTML = html;
      morph(box, tpl.content, rules);
    }
    records.push(...obs.takeRecords());
    obs.disconnect();
    const kept = {};
    for (const [name, sel] of Object.entries(c.probe ?? {})) {
      const el = box.querySelector(sel);
      kept[name] = !el ? 'gone' : el === was[name] ? 'kept' : 'new';
    }
    const out = { html: box.innerHTML, mutations: records.length, kept };
    box.remove();
    return out;
  };
}
