// The table's rules for the keyed patch and render(): element identity across redraws, zero
// mutations when nothing changed, the hand's animations and the restores.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, sharedBootPage } from './harness.js';
import { installMorphProbe } from './morph-probe.js';
import { show, roomOfView } from './drawn-room.js';
import { gameBatches } from './choreography-batches.js';

const standIn = pageSuite({ reset: false });
// One booted page for the tests that morph scratch containers, put back to its boot before each;
// a test that replaces a screen of the page's renderer boots its own.
const on = sharedBootPage(() => standIn.open());

// Runs in the page: morphs a scratch container from `before` to each markup of
// `steps`, after `live` put a node into the live tree as effects would. Notes
// the probed elements first, so the result tells which elements are still the same.
async function morphCase(page, c) {
  await page.evaluate(installMorphProbe);
  return page.evaluate(async (c) => {
    const { morph } = await import('/client/morph.js');
    const { TABLE_RULES } = await import('/client/render.js');
    return __morphProbe(c, morph, TABLE_RULES);
  }, c);
}

const SEATS = (cls1 = '', tag2 = 'div') =>
  `<div class="opps"><div class="seat${cls1}" data-pid="0"><span class="name">Ann</span></div>` +
  `<${tag2} class="seat" data-pid="2"><span class="name">Bob</span></${tag2}></div>`;

test('the table rules keep and replace elements by key, kind and tag', async () => {
  await on(async (page, { errors }) => {
    const cases = [
      {
        name: 'nothing changed: no mutation at all',
        before: SEATS() + '<p>text <b>bold</b></p><!-- note -->',
        steps: [SEATS() + '<p>text <b>bold</b></p><!-- note -->'],
        probe: { seat0: '[data-pid="0"]', b: 'b' },
        want: { mutations: 0, kept: { seat0: 'kept', b: 'kept' } },
      },
      {
        name: 'seat 0 that only changes class keeps its element and its effect layer',
        before: SEATS(),
        live: { at: '[data-pid="0"]', where: 'beforeend', html: '<div class="fx-seat"></div>' },
        steps: [SEATS(' hit')],
        probe: { seat0: '[data-pid="0"]', fx: '[data-pid="0"] > .fx-seat' },
        want: { kept: { seat0: 'kept', fx: 'kept' } },
      },
      {
        name: 'a seat that turns into a target (div to button) is a new element',
        before: SEATS(),
        steps: [SEATS('', 'button')],
        probe: { seat2: '[data-pid="2"]', seat0: '[data-pid="0"]' },
        want: { kept: { seat2: 'new', seat0: 'kept' } },
      },
      {
        name: 'hand cards keyed by id, card 0 included, follow a reorder',
        before: '<div class="hand"><button class="hand-card" data-id="0">a</button><button class="hand-card" data-id="7">b</button></div>',
        steps: ['<div class="hand"><button class="hand-card" data-id="7">b</button><button class="hand-card sel" data-id="0">a</button></div>'],
        probe: { c0: '[data-id="0"]', c7: '[data-id="7"]' },
        want: { kept: { c0: 'kept', c7: 'kept' } },
      },
      {
        name: 'an earlier element with a repeated key is dropped, not left behind',
        before: '<i data-id="3">x</i><i data-id="3">y</i>',
        steps: ['<i data-id="3">z</i>'],
        want: { html: '<i data-id="3">z</i>' },
      },
      {
        name: 'unkeyed nodes pair by kind: a paragraph stays a paragraph, a new kind is new',
        before: '<p class="a">one</p><div class="b">two</div>',
        steps: ['<div class="b">two!</div><p class="a">one</p><span>three</span>'],
        probe: { p: 'p', div: 'div', span: 'span' },
        want: { kept: { p: 'kept', div: 'kept', span: 'new' } },
      },
    ];
    for (const c of cases) {
      const r = await morphCase(page, c);
      // the result always equals the new markup, apart from the kept effect nodes
      assert.equal(r.html.replace('<div class="fx-seat"></div>', ''), c.want.html ?? c.steps.at(-1), c.name);
      if ('mutations' in c.want) assert.equal(r.mutations, c.want.mutations, c.name);
      if (c.want.kept) assert.deepEqual(r.kept, c.want.kept, c.name);
    }
    assert.deepEqual(errors, []);
  });
});

test('a floating number survives ten redraws and stays after the patched children', async () => {
  await on(async (page) => {
    const r = await morphCase(page, {
      before: SEATS(),
      live: { at: '[data-pid="2"]', where: 'afterbegin', html: '<span class="float">-3</span>' },
      steps: Array.from({ length: 10 }, (_, i) => SEATS(i % 2 ? ' hit' : '').replace('Bob', 'Bob ' + i)),
      probe: { float: '.float', seat2: '[data-pid="2"]' },
    });
    assert.deepEqual(r.kept, { float: 'kept', seat2: 'kept' });
    assert.match(r.html, /<span class="name">Bob 9<\/span><span class="float">-3<\/span><\/div>/);
  });
});

test('dialogs: a changed deadline keeps the element; other changes and hostile names do not', async () => {
  await on(async (page) => {
    const dialog = (deadline, who = 'Ann', extra = '') =>
      `<div class="overlay pick"><div class="sheet"><h3>${who}</h3><span class="timer" data-deadline="${deadline}"></span>${extra}</div></div>`;
    const kept = await morphCase(page, {
      before: SEATS() + dialog(1000),
      steps: [SEATS() + dialog(2000)],
      probe: { dialog: '.overlay', timer: '.timer' },
    });
    assert.deepEqual(kept.kept, { dialog: 'kept', timer: 'kept' });
    assert.match(kept.html, /<div class="overlay pick settled">.*data-deadline="2000"/);

    const changed = await morphCase(page, {
      before: dialog(1000),
      steps: [dialog(1000, 'Ann', '<button>Pass</button>')],
      probe: { dialog: '.overlay' },
    });
    assert.deepEqual(changed.kept, { dialog: 'new' });

    // a name that reads like the deadline attribute, escaped as every name is
    const keys = await page.evaluate(async () => {
      const { esc } = await import('/client/core.js');
      const { dialogKey, nodeKey } = await import('/client/render.js');
      const make = (name) => {
        const tpl = document.createElement('template');
        tpl.innerHTML = `<div class="overlay"><p>${esc(name)}</p><span data-deadline="5"></span></div>`;
        return tpl.content.firstElementChild;
      };
      const plain = make('Bob');
      const hostile = make('Bob data-deadline="5"');
      const markup = make('Bob<img src=x onerror=alert(1)>');
      return {
        differ: dialogKey(plain) !== dialogKey(hostile),
        cached: dialogKey(plain) === plain.dialogKey,
        noImg: markup.querySelector('img') === null,
        key: nodeKey(plain),
        seat0: nodeKey(Object.assign(document.createElement('div'), { innerHTML: '' }).appendChild(
          document.createRange().createContextualFragment('<div data-pid="0"></div>').firstChild)),
      };
    });
    assert.deepEqual(keys, {
      differ: true,
      cached: true,
      noImg: true,
      key: 'dialog:<div class="overlay"><p>Bob</p><span></span></div>',
      seat0: 'DIV:p0',
    });
  });
});

test('a 1000-entry log that gains an entry costs one insertion', async () => {
  await on(async (page) => {
    const li = (i) => `<li class="k-${i % 3 ? 'play' : 'draw'}">entry ${i}</li>`;
    const log = (n) => `<ol>${Array.from({ length: n }, (_, i) => li(i)).join('')}</ol>`;
    const r = await morphCase(page, { before: log(1000), steps: [log(1001)], probe: { first: 'li', last: 'li:last-child' } });
    assert.equal(r.mutations, 1);
    assert.deepEqual(r.kept, { first: 'kept', last: 'new' });
  });
});

// Installs a table screen whose markup the test sets (`__table`), without the
// screens' after-draw calls (they read a real game), and records every
// scripted hand-card animation with the id of its element.
async function tablePage(opts = {}) {
  const p = await standIn.open(opts);
  await p.page.evaluate(async () => {
    const { SCREENS, AFTER } = await import('/client/render.js');
    const { S } = await import('/client/core.js');
    SCREENS.game = { draw: () => window.__table, patch: true };
    for (const list of Object.values(AFTER)) list.length = 0;
    window.__anims = [];
    const real = Element.prototype.animate;
    Element.prototype.animate = function (k, o) {
      if (this.classList.contains('hand-card')) window.__anims.push({ id: this.dataset.id, from: k[0].transform, ms: o.duration });
      return real.call(this, k, o);
    };
    S.room = 'ABCD';
    S.msg = { game: { winner: null, log: [], logTotal: 0, players: [] }, table: [] };
  });
  return p;
}

const HAND = (ids) =>
  '<div class="table"><div class="hand" style="display:flex">' +
  ids.map((id) => `<button class="hand-card" data-id="${id}" style="width:50px;flex:none">${id}</button>`).join('') +
  '</div></div>';

test('the hand: a new card pops in, the rest slide only after a card left, nothing with effects off', async () => {
  const { page, context, errors } = await tablePage();
  const step = (ids, fxOn = true) =>
    page.evaluate(
      async ({ html, fxOn }) => {
        const { render } = await import('/client/render.js');
        const { S } = await import('/client/core.js');
        S.fxLevel = fxOn ? 'performance' : 'off';
        window.__anims = [];
        window.__table = html;
        const lefts = () => Object.fromEntries([...document.querySelectorAll('#app .hand-card')].map((c) => [c.dataset.id, c.getBoundingClientRect().left]));
        // measured at rest: a running pop or slide moves the box
        for (const a of document.getAnimations()) a.cancel();
        const was = lefts();
        render();
        // a slide starts where the card was: seen at the first moment of
        // everything that moves it (its slide, and a tilt easing to its new
        // place), to half a pixel (the slide runs inside the card's tilt)
        for (const a of document.getAnimations()) {
          a.pause();
          a.currentTime = 0;
        }
        const start = lefts();
        for (const a of document.getAnimations()) a.cancel();
        return window.__anims.map((a) => ({ ...a, from: a.from.replace(/^translateX\((.*)px\)$/, () => (Math.abs(start[a.id] - was[a.id]) < 0.5 ? 'slid from its old place' : 'slid from elsewhere')) }));
      },
      { html: HAND(ids), fxOn },
    );
  assert.deepEqual(await step([0]), [], 'the first table pops nothing');
  assert.deepEqual(await step([0, 5]), [{ id: '5', from: 'translateY(14px) scale(0.94)', ms: 240 }]);
  assert.deepEqual(await step([5, 9]), [
    { id: '5', from: 'slid from its old place', ms: 220 },
    { id: '9', from: 'translateY(14px) scale(0.94)', ms: 240 },
  ]);
  // the card after it left (the hand is laid out from its right end here, so the one before moves)
  assert.deepEqual(await step([5]), [{ id: '5', from: 'slid from its old place', ms: 220 }]);
  assert.deepEqual(await step([5, 3], false), []);
  assert.deepEqual(await step([3], false), []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('render(): zero mutations when nothing changed, and the html classes', async () => {
  const { page, context } = await tablePage();
  const r = await page.evaluate(async () => {
    const { render } = await import('/client/render.js');
    const { S } = await import('/client/core.js');
    const root = document.documentElement;
    const classes = () => ['has-overlay', 'calm', 'inspecting'].filter((c) => root.classList.contains(c)).join(' ');
    S.fxLevel = 'performance';
    window.__table =
      '<div class="table"><div class="opps"><div class="seat" data-pid="0">A</div></div>' +
      '<div class="overlay"><div class="sheet"><span data-deadline="9"></span></div></div></div>';
    render();
    render();
    const app = document.getElementById('app');
    const records = [];
    const obs = new MutationObserver((rs) => records.push(...rs));
    obs.observe(root, { subtree: true, childList: true, attributes: true, characterData: true });
    render();
    render();
    records.push(...obs.takeRecords());
    obs.disconnect();
    const out = { quiet: records.length, first: classes(), lang: root.lang };
    S.ui = { zoom: 'fireball' };
    S.fxLevel = 'off';
    S.lang = 'th';
    render();
    out.second = classes();
    out.lang2 = root.lang;
    window.__table = '<div class="lobby-ish"></div>';
    S.ui = {};
    S.fxLevel = 'performance';
    S.lang = 'en';
    render();
    out.third = classes();
    out.app = app.innerHTML;
    return out;
  });
  assert.deepEqual(r, {
    quiet: 0,
    first: 'has-overlay',
    lang: 'en',
    second: 'has-overlay calm inspecting',
    lang2: 'th',
    third: '',
    app: '<div class="lobby-ish"></div>',
  });
  await context.close();
});

test('render() chooses connecting, lobby and table; a finished game back in the lobby shows the lobby', async () => {
  const { page, context } = await tablePage();
  const r = await page.evaluate(async () => {
    const { render, SCREENS, screenOf } = await import('/client/render.js');
    const { S } = await import('/client/core.js');
    SCREENS.lobby = { draw: () => '<div class="lobby"></div>' };
    window.__table = '<div class="table"></div>';
    const app = document.getElementById('app');
    const seen = [];
    const show = () => (render(), seen.push([screenOf(), app.innerHTML]));
    const msg = S.msg;
    S.msg = null;
    show();
    S.down = true;
    show();
    S.down = false;
    S.msg = { table: [] };
    show();
    S.msg = { table: [], game: { winner: 1, log: [], logTotal: 3, players: [] } };
    show();
    S.session.inLobby = true;
    show();
    S.session.inLobby = false;
    S.msg = msg;
    return seen;
  });
  assert.deepEqual(r, [
    ['connecting', '<p class="center-note">Connecting…</p>'],
    ['connecting', '<p class="center-note">Reconnecting…</p>'],
    ['lobby', '<div class="lobby"></div>'],
    ['game', '<div class="table"></div>'],
    ['lobby', '<div class="lobby"></div>'],
  ]);
  await context.close();
});

test('the log list: at its end (within 24 px) it follows new entries, scrolled up it stays', async () => {
  const { page, context } = await tablePage();
  const rows = await page.evaluate(async () => {
    const { render } = await import('/client/render.js');
    const log = (n) =>
      '<div class="table"><div class="log"><ol style="display:block;height:100px;overflow:auto;margin:0;padding:0">' +
      Array.from({ length: n }, (_, i) => `<li style="display:block;height:20px;margin:0">e${i}</li>`).join('') +
      '</ol></div></div>';
    const out = [];
    // the log's place is put back in the frame that shows the redraw
    const frame = () => new Promise((res) => requestAnimationFrame(res));
    // [distance from the end before, expected: follows]
    for (const [gap, n] of [[0, 30], [20, 40], [30, 50], [200, 60]]) {
      window.__table = log(n);
      render();
      await frame();
      const ol = document.querySelector('#app .log ol');
      ol.scrollTop = ol.scrollHeight - ol.clientHeight - gap;
      const top = ol.scrollTop;
      // a player's scroll: its event comes in the next frame
      await frame();
      window.__table = log(n + 5);
      render();
      await frame();
      const ol2 = document.querySelector('#app .log ol');
      out.push({ gap, same: ol2 === ol, atEnd: ol2.scrollTop === ol2.scrollHeight - ol2.clientHeight, kept: ol2.scrollTop === top });
    }
    return out;
  });
  assert.deepEqual(rows, [
    { gap: 0, same: true, atEnd: true, kept: false },
    { gap: 20, same: true, atEnd: true, kept: false },
    { gap: 30, same: true, atEnd: false, kept: true },
    { gap: 200, same: true, atEnd: false, kept: true },
  ]);
  await context.close();
});

// In the page: from the first DOM write of a render() on, every ask for a box or
// a scroll position (each lays the page out at once) is noted, with what it asked.
const AFTER_WRITES = () => {
  const seen = { wrote: false, asked: [] };
  const note = (what, el) => seen.wrote && el.closest?.('#app') && seen.asked.push(what);
  for (const [proto, names] of [[Node.prototype, ['insertBefore', 'appendChild', 'removeChild', 'replaceChild']], [Element.prototype, ['setAttribute', 'removeAttribute', 'remove', 'append', 'replaceChildren']]]) {
    for (const name of names) {
      const real = proto[name];
      proto[name] = function (...a) {
        if (this.closest?.('#app') || this.id === 'app') seen.wrote = true;
        return real.apply(this, a);
      };
    }
  }
  for (const [proto, name] of [[Node.prototype, 'nodeValue'], [CharacterData.prototype, 'data']]) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    Object.defineProperty(proto, name, { ...d, set(v) { if (this.parentElement?.closest('#app')) seen.wrote = true; d.set.call(this, v); } });
  }
  for (const [proto, names] of [[Element.prototype, ['scrollTop', 'scrollLeft', 'scrollHeight', 'scrollWidth', 'clientHeight', 'clientWidth']], [HTMLElement.prototype, ['offsetWidth', 'offsetHeight', 'offsetTop']]]) {
    for (const name of names) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      Object.defineProperty(proto, name, {
        ...d,
        get() { note('get ' + name, this); return d.get.call(this); },
        ...(d.set && { set(v) { note('set ' + name, this); d.set.call(this, v); } }),
      });
    }
  }
  for (const name of ['getBoundingClientRect', 'getClientRects']) {
    const real = Element.prototype[name];
    Element.prototype[name] = function (...a) {
      note(name, this);
      return real.apply(this, a);
    };
  }
  window.__seen = seen;
};

test('a table redraw asks for no box or scroll position once it has written the page; a log at its end follows a new entry in the frame that shows it', async () => {
  const { page, context } = await tablePage();
  await page.evaluate(AFTER_WRITES);
  const r = await page.evaluate(async () => {
    const { render } = await import('/client/render.js');
    const table = (hp, n) =>
      '<div class="table"><section class="opps" style="display:flex;overflow:auto;width:200px">' +
      Array.from({ length: 6 }, (_, i) => `<div class="seat" data-pid="${i}" style="flex:none;width:120px">${i === 1 ? hp : i}</div>`).join('') +
      '</section><div class="log"><ol style="display:block;height:100px;overflow:auto;margin:0;padding:0">' +
      Array.from({ length: n }, (_, i) => `<li style="display:block;height:20px;margin:0">e${i}</li>`).join('') +
      '</ol></div></div>';
    window.__table = table('4 HP', 30);
    render();
    const ol = document.querySelector('#app .log ol');
    const opps = document.querySelector('#app .opps');
    ol.scrollTop = ol.scrollHeight;
    opps.scrollLeft = 150;
    await new Promise((res) => requestAnimationFrame(res));
    const seen = window.__seen;
    seen.wrote = false;
    seen.asked.length = 0;
    // a hit lands mid-batch: one seat's HP changes, nothing else
    window.__table = table('3 HP', 30);
    render();
    const hit = { wrote: seen.wrote, asked: [...seen.asked], seat: document.querySelector('#app [data-pid="1"]').textContent, left: opps.scrollLeft, atEnd: ol.scrollTop === ol.scrollHeight - ol.clientHeight };
    // the next state brings an entry: the log at its end follows it in the frame that shows it
    seen.wrote = false;
    seen.asked.length = 0;
    window.__table = table('3 HP', 31);
    render();
    const entry = { asked: [...seen.asked] };
    // a frame's callback asked for after the redraw runs after the redraw's own
    await new Promise((res) => requestAnimationFrame(res));
    return { hit, entry: { ...entry, atEnd: ol.scrollTop === ol.scrollHeight - ol.clientHeight, same: document.querySelector('#app .log ol') === ol } };
  });
  assert.deepEqual(r, {
    hit: { wrote: true, asked: [], seat: '3 HP', left: 150, atEnd: true },
    entry: { asked: [], atEnd: true, same: true },
  });
  await context.close();
});

test("a redraw in a task that already wrote the page (a hit's pieces) asks no scroll position of it at all: it knows them from their scroll events and its own scrolls", async () => {
  const { page, context } = await tablePage();
  const r = await page.evaluate(async () => {
    const { render, SCREENS } = await import('/client/render.js');
    const { S } = await import('/client/core.js');
    const frame = () => new Promise((res) => requestAnimationFrame(res));
    const table = (n) =>
      '<div class="table"><section class="opps" style="display:flex;overflow:auto;width:200px">' +
      Array.from({ length: 6 }, (_, i) => `<div class="seat" data-pid="${i}" style="flex:none;width:120px">${i}</div>`).join('') +
      '</section><div class="log"><ol style="display:block;height:100px;overflow:auto;margin:0;padding:0">' +
      Array.from({ length: n }, (_, i) => `<li style="display:block;height:20px;margin:0">e${i}</li>`).join('') +
      '</ol></div><div style="height:3000px"></div></div>';
    window.__table = table(30);
    render();
    const ol = document.querySelector('#app .log ol');
    const opps = document.querySelector('#app .opps');
    // the player's scrolls: the page, the opponents' row, the log to its end
    document.scrollingElement.scrollTop = 400;
    opps.scrollLeft = 150;
    ol.scrollTop = ol.scrollHeight;
    await frame();
    // every ask for a scroll position or a box, on any element, from here on
    const asked = [];
    const undo = [];
    for (const name of ['scrollTop', 'scrollLeft', 'scrollHeight', 'clientHeight', 'clientWidth']) {
      const d = Object.getOwnPropertyDescriptor(Element.prototype, name);
      Object.defineProperty(Element.prototype, name, { ...d, get() { asked.push(name); return d.get.call(this); } });
      undo.push(() => Object.defineProperty(Element.prototype, name, d));
    }
    // a hit's pieces go on the page, then its callback redraws the table with an entry more
    const piece = document.createElement('div');
    piece.style.cssText = 'position:fixed;left:10px;top:10px;width:40px;height:40px';
    document.getElementById('fx')?.append(piece) ?? document.body.append(piece);
    window.__table = table(31);
    render();
    const inTask = [...asked];
    undo.reverse().forEach((put) => put());
    piece.remove();
    await frame();
    const game = { asked: inTask, page: document.scrollingElement.scrollTop, left: opps.scrollLeft, atEnd: ol.scrollTop === ol.scrollHeight - ol.clientHeight };
    // a screen drawn whole, twice in one task: the second finds the list where the first put it back
    SCREENS.home = { draw: () => '<div class="results-list" style="height:100px;overflow:auto"><div style="height:1000px"></div></div>' };
    S.room = null;
    render();
    document.querySelector('#app .results-list').scrollTop = 200;
    await frame();
    render();
    render();
    return { game, results: document.querySelector('#app .results-list').scrollTop };
  });
  assert.deepEqual(r, { game: { asked: [], page: 400, left: 150, atEnd: true }, results: 200 });
  await context.close();
});

// In the page: `__asks(names)` notes each ask named ('Element.checkVisibility',
// 'window.getComputedStyle'…) made once the page has been written to (asks before
// that find the page as the last frame left it); `stop()` puts the page back.
const ASKS_AFTER_WRITES = () => {
  window.__asks = (names) => {
    const seen = { wrote: false, asked: [] };
    const undo = [];
    const spy = (obj, name, write) => {
      const real = obj[name];
      obj[name] = function (...a) {
        if (write) seen.wrote = true;
        else if (seen.wrote) seen.asked.push(name);
        return real.apply(this, a);
      };
      undo.push(() => (obj[name] = real));
    };
    for (const name of ['setAttribute', 'removeAttribute', 'remove']) spy(Element.prototype, name, true);
    for (const name of ['insertBefore', 'removeChild', 'appendChild']) spy(Node.prototype, name, true);
    const inner = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML');
    Object.defineProperty(Element.prototype, 'innerHTML', { ...inner, set(v) { seen.wrote = true; inner.set.call(this, v); } });
    undo.push(() => Object.defineProperty(Element.prototype, 'innerHTML', inner));
    for (const full of names) {
      const [owner, name] = full.split('.');
      spy(owner === 'window' ? window : globalThis[owner].prototype, name, false);
    }
    seen.stop = () => undo.reverse().forEach((put) => put());
    return seen;
  };
};

test('the table lets go of a tapped control\'s focus before its patch and hands it on once the frame is drawn, asking nothing of style; a keyboard\'s at once', async () => {
  const { page, context } = await tablePage();
  await page.evaluate(ASKS_AFTER_WRITES);
  // the own area's buttons: `gone` left out of the markup, `off` disabled
  const table = ({ gone = null, off = null } = {}) =>
    '<div class="table"><div class="mine">' +
    ['b0', 'b1', 'b2']
      .filter((id) => id !== gone)
      .map((id) => `<button id="${id}"${id === off ? ' disabled' : ''}>${id}</button>`)
      .join('') +
    '</div></div>';
  // in the page: a redraw, with every ask of style or boxes once it has written the page noted
  // (those before it find the page as the last frame left it), and when the focus left
  const redraw = (html) =>
    page.evaluate(async (html) => {
      const { render } = await import('/client/render.js');
      const seen = __asks(['Element.checkVisibility', 'Element.getClientRects', 'Element.getBoundingClientRect', 'HTMLElement.focus', 'window.getComputedStyle']);
      let left = null;
      const out = () => (left ??= seen.wrote ? 'after writing' : 'before writing');
      document.addEventListener('focusout', out, { capture: true });
      window.__table = html;
      render();
      document.removeEventListener('focusout', out, { capture: true });
      seen.stop();
      return { asked: seen.asked, left, now: document.activeElement.id };
    }, html);
  const focusOn = (id) => page.waitForFunction((id) => document.activeElement.id === id, id);
  await page.evaluate(async (html) => {
    window.__table = html;
    (await import('/client/render.js')).render();
  }, table());

  // tapped, then taken away: let go before the patch, its neighbour has it once the frame is drawn
  await page.click('#b1');
  const gone = await redraw(table({ gone: 'b1' }));
  await focusOn('b2');
  // tapped, and kept while another changes: it has the focus back
  await redraw(table());
  await page.click('#b0');
  const kept = await redraw(table({ off: 'b2' }));
  await focusOn('b0');
  // from the keyboard: handed on in the redraw itself
  await redraw(table());
  await page.focus('#b0');
  await page.keyboard.press('Tab');
  const keyed = await redraw(table({ off: 'b1' }));
  assert.deepEqual(
    { gone: [gone.left, gone.asked], kept: kept.asked, keyed: keyed.now },
    { gone: ['before writing', []], kept: [], keyed: 'b2' },
  );
  assert.ok(keyed.asked.length > 0, 'the test sees the asks a hand-over makes');
  await context.close();
});

test('a screen drawn whole: a tap that opens a sheet hands the focus to it once the frame is drawn, asking nothing of style or boxes in its task; a keyboard\'s at once', async () => {
  const { page, context } = await tablePage();
  await page.evaluate(async () => {
    const { SCREENS } = await import('/client/render.js');
    SCREENS.game.patch = false; // the title's and the menus' way: the screen drawn anew
  });
  const menu = (open) =>
    '<div class="menu"><button id="play">Play</button><button id="shop">Shop</button></div>' +
    (open ? '<div class="overlay"><div class="sheet" role="dialog" aria-label="Play"><button id="bots">Bots</button><button id="friends">Friends</button></div></div>' : '');
  // a redraw in the page, noting every ask of style or boxes (and every focus) made once it has written the page
  await page.evaluate(ASKS_AFTER_WRITES);
  const redraw = (html) =>
    page.evaluate(async (html) => {
      const { render } = await import('/client/render.js');
      const seen = __asks(['Element.checkVisibility', 'Element.getClientRects', 'Element.getBoundingClientRect', 'HTMLElement.focus', 'window.getComputedStyle']);
      window.__table = html;
      render();
      seen.stop();
      return { asked: seen.asked, now: document.activeElement.id };
    }, html);
  const focusOn = (id) => page.waitForFunction((id) => document.activeElement.id === id, id);
  await redraw(menu(false));
  // tapped: the sheet takes the focus after the frame
  await page.click('#play');
  const tapped = await redraw(menu(true));
  await focusOn('bots');
  // closed by a tap: the focus goes back to Play, after the frame too
  await page.click('#friends');
  const closed = await redraw(menu(false));
  await focusOn('play');
  // from the keyboard: in the redraw itself
  await page.focus('#shop');
  await page.keyboard.press('Shift+Tab');
  const keyed = await redraw(menu(true));
  assert.deepEqual(
    { tapped: tapped.asked, closed: closed.asked, keyed: keyed.now },
    { tapped: [], closed: [], keyed: 'bots' },
  );
  assert.ok(keyed.asked.length > 0, 'the test sees the asks a hand-over makes');
  await context.close();
});

test('a hit on a seat already hit restarts its squash with no style pass once the redraw has written the page: the redraw lets the moment classes go first', async () => {
  const { page, context, errors } = await tablePage();
  await page.evaluate(ASKS_AFTER_WRITES);
  const r = await page.evaluate(async () => {
    const { render } = await import('/client/render.js');
    const { S } = await import('/client/core.js');
    const { need } = await import('/client/parts.js');
    await Promise.all([need('room'), need('sheet')]);
    const C = await import('/client/choreography.js');
    const seat = (pid, hp) => `<div class="seat" data-pid="${pid}"><div class="seat-body"><b>${hp} HP</b><div class="hp"><i></i></div></div></div>`;
    const g = { winner: null, log: [], logTotal: 0, me: 0, players: [{ i: 0, hp: 5, maxHp: 5 }, { i: 1, hp: 3, maxHp: 5 }] };
    S.msg = { game: g, table: [] };
    S.fxLevel = 'performance';
    S.shakeOn = true;
    const frame = () => new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
    window.__table = `<div class="table">${seat(0, 5)}${seat(1, 3)}</div>`;
    render();
    C.effects([{ k: 'dmg', p: 1, n: 2 }], g);
    const el = () => document.querySelector('#app .seat[data-pid="1"]');
    const squash = () => el().getAnimations().find((a) => a.animationName === 'hit-squash');
    const first = squash();
    await first?.ready;
    await frame();
    const firstAt = first?.currentTime ?? null;
    // the next state hits the same seat: a redraw, then its after-effects
    const seen = __asks(['window.getComputedStyle', 'Element.getAnimations']);
    g.players[1].hp = 1;
    window.__table = `<div class="table">${seat(0, 5)}${seat(1, 1)}</div>`;
    try {
      render();
      C.effects([{ k: 'dmg', p: 1, n: 2 }], g);
    } finally {
      seen.stop();
    }
    const again = squash();
    return { firstAt, asked: seen.asked, hit: el().classList.contains('hit'), restarted: again != null && again !== first, at: again?.currentTime ?? null, text: el().querySelector('b').textContent };
  });
  assert.deepEqual(errors, []);
  assert.ok(r.firstAt > 0, `the first squash ran (${r.firstAt})`);
  assert.deepEqual(
    { asked: r.asked, hit: r.hit, restarted: r.restarted, at: r.at, text: r.text },
    { asked: [], hit: true, restarted: true, at: 0, text: '1 HP' },
  );
  await context.close();
});

test("a six-seat table's redraws restyle what changed: its layout is drawn as classes, not asked of the page by :has()", async () => {
  const { page, context, errors } = await standIn.open({ phone: true }); // the seats' rows are laid out so on a phone
  await page.waitForFunction(() => document.getElementById('tut') !== null); // the app has started
  await page.evaluate(async () => {
    const { need } = await import('/client/parts.js');
    await Promise.all([need('room'), need('sheet')]);
  });
  // twelve states in a row of a six-seat game, as seat 0 receives them
  const states = gameBatches(6, 7)
    .slice(20, 33)
    .map(({ g }) => roomOfView(g));
  const frame = () => page.evaluate(() => new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0))));
  await show(page, states[0]);
  await frame();
  const cdp = await context.newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
  const done = new Promise((res) => cdp.once('Tracing.tracingComplete', res));
  await cdp.send('Tracing.start', { categories: 'devtools.timeline', transferMode: 'ReportEvents' });
  for (const m of states.slice(1)) {
    await show(page, m);
    await frame();
  }
  await cdp.send('Tracing.end');
  await done;
  const styled = events.filter((e) => e.name === 'UpdateLayoutTree' && e.ph === 'X').reduce((n, e) => n + (e.args?.elementCount ?? 0), 0);
  const drawn = await page.evaluate(() => ({
    seats: document.querySelectorAll('#app .seat').length,
    table: document.querySelector('#app .table').className,
    opps: document.querySelector('#app .opps').className,
  }));
  assert.deepEqual(errors, []);
  // a state changes a seat or two, the hand, the piles and the log: about twenty elements;
  // a :has() on the table or the seats' row restyled every seat's parts at each (about seventy-five)
  const perState = styled / (states.length - 1);
  assert.ok(perState > 0 && perState < 50, `${perState.toFixed(0)} elements styled a state`);
  assert.deepEqual(drawn, { seats: 6, table: 'table two-rows', opps: 'opps compact' });
  await context.close();
});

test('menu screens: the deck pool keeps its scroll, but a filter change starts it at the top; the sheet is settled', async () => {
  const { page, context } = await standIn.open();
  const r = await page.evaluate(async () => {
    const { render, SCREENS } = await import('/client/render.js');
    const { S } = await import('/client/core.js');
    const grid = '<div style="height:1000px"></div>';
    let tab = 'all';
    SCREENS.home = {
      draw: () =>
        '<div class="overlay"><div class="deck-sheet" style="height:200px;overflow:auto">' +
        `<div class="deck-pool"><div class="deck-grid" data-list="${tab}" style="height:100px;overflow:auto">${grid}</div></div>${grid}</div></div>`,
    };
    S.room = null;
    render();
    const q = (s) => document.querySelector('#app ' + s);
    // a player's scrolls: their events come in the next frame
    const frame = () => new Promise((res) => requestAnimationFrame(res));
    q('.deck-sheet').scrollTop = 150;
    q('.deck-pool .deck-grid').scrollTop = 300;
    await frame();
    render();
    const kept = [q('.deck-sheet').scrollTop, q('.deck-pool .deck-grid').scrollTop, q('.overlay').classList.contains('settled')];
    tab = 'off';
    render();
    const reset = [q('.deck-sheet').scrollTop, q('.deck-pool .deck-grid').scrollTop];
    q('.deck-pool .deck-grid').scrollTop = 120;
    await frame();
    render();
    const again = q('.deck-pool .deck-grid').scrollTop;
    return { kept, reset, again };
  });
  // the drawing writes no state: the list shown is in the markup
  assert.deepEqual(r, { kept: [150, 300, true], reset: [150, 0], again: 120 });
  await context.close();
});
