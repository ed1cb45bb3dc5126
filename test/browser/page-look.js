// What a page offers now, read from its markup, and `drawn`: how many changes
// it has drawn so far (the effect layers aside), counted from its first look.
// One expression, evaluated as it stands by the browser tests (e2e-play.js)
// and by the desktop window's game test, which reads this file too.
(() => {
  if (window.__drawn == null) {
    window.__drawn = 0;
    const inFx = (n) => (n.nodeType === 1 ? n : n.parentElement)?.closest('#fx, #spot') != null;
    new MutationObserver((records) => {
      if (!records.some((r) => !inFx(r.target))) return;
      window.__drawn++;
      const wake = window.__onDrawn;
      window.__onDrawn = null;
      wake?.();
    }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  }
  const q = (s) => document.querySelector(s);
  const on = (s) => {
    const el = q(s);
    return el != null && !el.disabled;
  };
  return {
    results: q('.sheet.results') != null,
    sending: q('.table.sending') != null,
    prompt: q('.sheet.prompt') != null,
    respond: q('.sheet.prompt [data-act="respond"]') != null,
    shed: q('.shed [data-act="shed"]') != null,
    pick: q('.sheet.wide [data-act="pick"]') != null,
    steal: q('.steal-card') != null,
    target: q('.seat.targetable') != null,
    sheet: q('.sheet-actions [data-act="discard"]') != null,
    play: on('.sheet-actions [data-act="play"]'),
    place: on('.sheet-actions [data-act="place"]'),
    discard: on('.sheet-actions [data-act="discard"]'),
    draw: on('.actions [data-act="draw"]'),
    end: on('.actions [data-act="end"]'),
    hand: document.querySelectorAll('.hand .hand-card').length,
    mine: q('.mine.on') != null,
    closeable: q('.overlay[data-act="close"]') != null,
    // a game on the table, not yet over
    match: q('.table .hand') != null && q('.sheet.results') == null,
    drawn: window.__drawn,
  };
})()
