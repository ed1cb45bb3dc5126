// What the choreography does ahead of a batch's frames: the spotlight shows a
// card without forcing a style pass once its hidden look has been drawn, the
// steps measure their seats before they write to the page, a batch starts
// decoding the cards it shows, and once a table is drawn the effects are
// readied in idle moments, unseen, so a first defence parses no drawing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { choreoPages } from './choreography-page.js';
import { gameBatches, heaviestBatch } from './choreography-batches.js';

let pages;
before(async () => {
  pages = await choreoPages();
});
after(() => pages?.stop());

// In the page: DOM reads (seat measures) and writes logged into __rec, in order.
const WATCH_DOM = () => {
  const log = (op, what) => __rec.push({ dom: op, what });
  const rect = Element.prototype.getBoundingClientRect;
  Element.prototype.getBoundingClientRect = function () {
    // the recording effects name the boxes they are given by measuring places: not the choreography's reads
    const caller = new Error().stack.split('\n').slice(2).find((line) => !line.includes('/fx.js'));
    if (!caller?.includes('/fx-look.js')) log('read', this.className);
    return rect.call(this);
  };
  for (const [proto, names] of [[Node.prototype, ['appendChild', 'insertBefore', 'removeChild']], [Element.prototype, ['append', 'prepend', 'replaceChildren', 'remove']], [DOMTokenList.prototype, ['add', 'remove', 'toggle']]]) {
    for (const name of names) {
      const real = proto[name];
      proto[name] = function (...a) {
        log('write', name);
        return real.apply(this, a);
      };
    }
  }
  for (const prop of ['className', 'innerHTML']) {
    const d = Object.getOwnPropertyDescriptor(Element.prototype, prop);
    Object.defineProperty(Element.prototype, prop, { ...d, set(v) { log('write', prop); d.set.call(this, v); } });
  }
};

/** The reads that come after a write between record `from` and the start of effect `fx` (null: none). */
function readsAfterWrites(rec, from, fx) {
  const end = rec.findIndex((r, i) => i > from && r.fx === fx);
  assert.ok(end > from, `${fx} started`);
  const win = rec.slice(from + 1, end);
  const w = win.findIndex((r) => r.dom === 'write');
  const late = w < 0 ? [] : win.slice(w).filter((r) => r.dom === 'read');
  return late.length ? late.map((r) => r.what).join(', ') : null;
}

test('an answer, a defence card and an own played card measure their places before they write to the page', async () => {
  // 2 seats, seed 33: seat 1's Fireball at seat 0, answered by seat 0's Barrier
  const [b1, b2] = gameBatches(2, 33).slice(66, 68);
  const table = b2.g;
  const me = table.me;
  const own = table.players[me].hand[0];
  // seat 0 raises Protection, then plays a card from its hand
  const mine = [
    { k: 'shieldUp', p: me, r: table.round },
    { k: 'play', p: me, card: own.key, to: 1 - me, r: table.round },
  ];
  const g = { ...table, logTotal: table.logTotal + mine.length, pending: null };
  const r = await pages.onPage(
    async ({ b1, b2, mine, g, own, watch }) => {
      eval(`(${watch})`)();
      setTable(b1.before);
      await C.animate(b1.batch, b1.g);
      applyState(b1.g, b1.batch);
      await C.animate(b2.batch, b2.g);
      applyState(b2.g, b2.batch);
      // the own card is lifted, as a move in flight leaves it
      S.sentCard = own.id;
      draw();
      await C.animate(mine, g);
      return { rec: __rec, flown: document.querySelector('.hand .flown') != null };
    },
    { b1, b2, mine, g, own, watch: String(WATCH_DOM) },
  );
  const rec = r.rec;
  // the Barrier stands up from the rock's callback: its seat is measured before the spotlight writes
  const cb = rec.findIndex((x) => x.cb);
  assert.ok(cb >= 0, 'the rock called its callback');
  assert.equal(readsAfterWrites(rec, cb, 'shield'), null);
  // Protection: its seat before its spotlight
  const up = rec.findIndex((x) => x.sfx === 'card' && x.args[0] === 'protection');
  assert.ok(up >= 0);
  assert.equal(readsAfterWrites(rec, up, 'protection'), null);
  // the own card: where it flies from, before it is marked flown
  assert.equal(r.flown, true);
  const played = rec.findLastIndex((x) => x.sfx === 'play');
  assert.equal(readsAfterWrites(rec, played, 'fly'), null);
});

test('a spotlight card is shown with no style pass forced once a frame has drawn the spotlight hidden', async () => {
  const r = await pages.onPage(async () => {
    const spot = document.getElementById('spot');
    // every way to ask for a style or a box: made on the spotlight, or on anything while a card is shown
    const forced = [];
    let showing = false;
    const note = (what, el) => (showing || (el instanceof Node && spot.contains(el))) && forced.push(what);
    const real = window.getComputedStyle;
    window.getComputedStyle = function (el, ...a) {
      note('getComputedStyle', el);
      return real.call(this, el, ...a);
    };
    for (const [proto, names] of [
      [HTMLElement.prototype, ['offsetWidth', 'offsetHeight', 'offsetTop', 'offsetLeft', 'offsetParent', 'innerText']],
      [Element.prototype, ['clientWidth', 'clientHeight', 'clientTop', 'clientLeft', 'scrollWidth', 'scrollHeight', 'scrollTop', 'scrollLeft']],
    ]) {
      for (const name of names) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        Object.defineProperty(proto, name, { ...d, get() { note(name, this); return d.get.call(this); } });
      }
    }
    for (const name of ['getBoundingClientRect', 'getClientRects', 'checkVisibility', 'getAnimations', 'computedStyleMap']) {
      const fn = Element.prototype[name];
      Element.prototype[name] = function (...a) {
        note(name, this);
        return fn.apply(this, a);
      };
    }
    const show = (key, text) => {
      showing = true;
      try {
        return C.spotlight(key, text);
      } finally {
        showing = false;
      }
    };
    const frame = () => new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
    const shown = [];
    const first = show('meteor', 'One');
    shown.push([spot.className, spot.querySelector('img')?.getAttribute('src'), spot.querySelector('figcaption')?.textContent]);
    await first;
    // the first card's turn is over and a frame has drawn the spotlight hidden
    while (C.spotQueue.length) await frame();
    await frame();
    const second = show('mirror', 'Two <b>');
    shown.push([spot.className, spot.querySelector('img')?.getAttribute('src'), spot.querySelector('figcaption')?.textContent]);
    await second;
    return { forced, shown };
  }, null);
  assert.deepEqual(r.forced, []);
  assert.deepEqual(r.shown, [
    ['show', '/cards/big/meteor.webp', 'One'],
    ['show', '/cards/big/mirror.webp', 'Two <b>'],
  ]);
});

test('a batch starts decoding the cards it shows before its first effect', async () => {
  const [{ before }] = gameBatches(2, 33).slice(66, 67);
  const batch = [
    { k: 'event', event: 'coldwave', r: before.round },
    { k: 'play', p: 1, card: 'fireball', to: 0, r: before.round },
    { k: 'respond', p: 0, card: 'barrier', r: before.round },
  ];
  const g = { ...before, logTotal: before.logTotal + batch.length, pending: null };
  const r = await pages.onPage(
    async ({ before, batch, g }) => {
      const decoded = [];
      const real = HTMLImageElement.prototype.decode;
      HTMLImageElement.prototype.decode = function () {
        decoded.push({ src: new URL(this.src).pathname, at: __rec.length });
        return real.call(this);
      };
      setTable(before);
      await C.animate(batch, g);
      return { decoded, firstFx: __rec.findIndex((x) => x.fx || x.sfx) };
    },
    { before, batch, g },
  );
  const srcs = r.decoded.map((d) => d.src);
  for (const want of ['/cards/fireball.webp', '/cards/big/fireball.webp', '/cards/big/coldwave.webp', '/cards/big/barrier.webp']) assert.ok(srcs.includes(want), `${want} in ${srcs}`);
  assert.ok(r.firstFx >= 0 && r.decoded.every((d) => d.at <= r.firstFx), 'before the first sound or effect');
});

test('once a table is drawn the effects are readied unseen, and a first defence, also after leaving a room, parses no drawing', async () => {
  const [{ before: table }] = gameBatches(2, 33).slice(66, 67);
  const r = await pages.onPage(
    async (table) => {
      const FX = await import('/fx-look.js');
      const added = [];
      new MutationObserver((l) => l.forEach((m) => m.addedNodes.forEach((n) => n.classList?.contains('fx') && added.push(n.className)))).observe(document.body, { childList: true, subtree: true });
      let parsed = 0;
      const d = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML');
      Object.defineProperty(Element.prototype, 'innerHTML', { ...d, set(v) { if (this.localName === 'template') parsed++; d.set.call(this, v); } });
      let made = 0;
      const create = Document.prototype.createElement;
      Document.prototype.createElement = function (...a) {
        made++;
        return create.apply(this, a);
      };
      setTable(table);
      applyState(table, []); // the state queue's after-effects of the table's state
      // readied: three idle moments in a row, each long enough for the warm-up to take
      // a step in (12 ms, its own threshold), in which nothing was made or parsed; a
      // busy machine's short moments are passed over by the warm-up, so they say nothing
      let calm = 0;
      let was = -1;
      while (calm < 3) {
        const idle = await new Promise((res) => requestIdleCallback(res));
        const roomy = idle.timeRemaining() >= 12;
        calm = made + parsed !== was ? 0 : roomy ? calm + 1 : calm;
        was = made + parsed;
      }
      Document.prototype.createElement = create;
      const ours = document.getAnimations().filter((a) => a.effect?.target?.closest?.('#fx, #spot') || a.effect?.target?.id === 'app');
      const unseen = { added: added.length, animations: ours.length, readied: parsed };
      const seat = (i) => FX.box(document.querySelector(`.seat[data-pid="${i}"]`));
      const at = parsed;
      await Promise.all([FX.shield(seat(0), 'barrier'), FX.shield(seat(1), 'mirror')]);
      const first = parsed - at;
      C.dropEffects(); // the room is left
      const again = parsed;
      await FX.shield(seat(1), 'barrier');
      return { unseen, first, afterLeaving: parsed - again };
    },
    table,
    { realFx: true },
  );
  assert.deepEqual({ added: r.unseen.added, animations: r.unseen.animations }, { added: 0, animations: 0 }, 'nothing of it reached the page');
  assert.ok(r.unseen.readied > 0, 'the drawings were parsed in idle moments');
  assert.equal(r.first, 0, `the first Barrier and mirror clone what was parsed: ${JSON.stringify(r)}`);
  assert.equal(r.afterLeaving, 0, JSON.stringify(r));
});

test('a batch ends, and a table with no stuck spear redraws, without asking the page for a style or a layout', async () => {
  const [{ before, batch, g }] = gameBatches(2, 33).slice(66, 67);
  const r = await pages.onPage(
    async ({ before, batch, g }) => {
      const asked = [];
      const anims = Element.prototype.getAnimations;
      Element.prototype.getAnimations = function (...a) {
        asked.push('animations ' + this.className);
        return anims.apply(this, a);
      };
      // a seat's box or layout read by the spears' sync, by any of the ways to ask for one
      const seatRead = (name, el) => {
        if (el.closest?.('.seat') != null && new Error().stack.includes('syncSpears')) asked.push(name + ' ' + el.className);
      };
      for (const name of ['getBoundingClientRect', 'getClientRects']) {
        const fn = Element.prototype[name];
        Element.prototype[name] = function (...a) {
          seatRead(name === 'getBoundingClientRect' ? 'box' : name, this);
          return fn.apply(this, a);
        };
      }
      for (const [proto, names] of [
        [HTMLElement.prototype, ['offsetWidth', 'offsetHeight', 'offsetTop', 'offsetLeft']],
        [Element.prototype, ['clientWidth', 'clientHeight']],
      ]) {
        for (const name of names) {
          const d = Object.getOwnPropertyDescriptor(proto, name);
          Object.defineProperty(proto, name, { ...d, get() { seatRead(name, this); return d.get.call(this); } });
        }
      }
      setTable(before);
      asked.length = 0;
      await C.animate(batch, g);
      const afterBatch = [...asked];
      asked.length = 0;
      applyState(g, batch); // the redraw, with its spears kept in step
      return { afterBatch, redraw: [...asked], spears: g.players.map((P) => P.stuck || 0) };
    },
    { before, batch, g },
    { realTable: true },
  );
  assert.deepEqual(r.spears.filter(Boolean), [], 'no spear in this game');
  assert.deepEqual(r.afterBatch, []);
  assert.deepEqual(r.redraw, []);
});

test('a redraw hands the focus on by style alone: no control is asked for its boxes', async () => {
  const r = await pages.onPage(async () => {
    const { holdFocus, giveFocus } = await import('/client/fieldhold.js');
    const root = document.createElement('div');
    root.innerHTML = '<button data-act="a">A</button><button data-act="b">B</button><button data-act="c" style="display:none">C</button>';
    document.body.append(root);
    root.querySelector('[data-act="a"]').focus();
    // every way to ask a control for its boxes, put back once the focus is handed on
    const boxes = [];
    const undo = [];
    for (const name of ['getClientRects', 'getBoundingClientRect']) {
      const fn = Element.prototype[name];
      Element.prototype[name] = function (...a) {
        if (root.contains(this)) boxes.push(name);
        return fn.apply(this, a);
      };
      undo.push(() => (Element.prototype[name] = fn));
    }
    for (const [proto, names] of [
      [HTMLElement.prototype, ['offsetWidth', 'offsetHeight', 'offsetTop', 'offsetLeft', 'offsetParent']],
      [Element.prototype, ['clientWidth', 'clientHeight']],
    ]) {
      for (const name of names) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        Object.defineProperty(proto, name, { ...d, get() { if (root.contains(this)) boxes.push(name); return d.get.call(this); } });
        undo.push(() => Object.defineProperty(proto, name, d));
      }
    }
    const held = holdFocus(root);
    // the redraw disables the focused control: the focus goes to its neighbour, never to the hidden one
    root.innerHTML = '<button data-act="c" style="display:none">C</button><button data-act="a" disabled>A</button><button data-act="b">B</button>';
    giveFocus(root, held);
    for (const put of undo) put();
    const now = document.activeElement?.dataset?.act ?? null;
    root.remove();
    return { boxes, now };
  }, null);
  assert.deepEqual(r, { boxes: [], now: 'b' });
});

test('the last hit\'s zoom reads the window and the seat before it writes to the page', async () => {
  // 2 seats, seed 33: seat 0's Fireball knocks seat 1 out
  const [b0, b1] = gameBatches(2, 33).slice(152, 154);
  assert.equal(b1.g.winner, 0);
  const r = await pages.onPage(
    async ({ b0, b1 }) => {
      setTable(b0.before);
      await C.animate(b0.batch, b0.g);
      applyState(b0.g, b0.batch);
      // from the zoom's first write to the page on, every ask for the window's size, a box or a style
      const late = [];
      let wrote = false;
      const undo = [];
      const wrap = (obj, name, write) => {
        const real = obj[name];
        obj[name] = function (...a) {
          if (write) wrote ||= document.documentElement.classList.contains('last-hit') || a[0] === '--lx';
          else if (wrote) late.push(name);
          return real.apply(this, a);
        };
        undo.push(() => (obj[name] = real));
      };
      wrap(CSSStyleDeclaration.prototype, 'setProperty', true);
      for (const name of ['getBoundingClientRect', 'getClientRects']) wrap(Element.prototype, name, false);
      wrap(window, 'getComputedStyle', false);
      for (const name of ['innerWidth', 'innerHeight']) {
        const d = Object.getOwnPropertyDescriptor(window, name);
        Object.defineProperty(window, name, { ...d, get() { if (wrote) late.push(name); return d.get.call(this); } });
        undo.push(() => Object.defineProperty(window, name, d));
      }
      const zoomed = new Promise((res) => {
        const seen = setInterval(() => document.documentElement.classList.contains('last-hit') && (clearInterval(seen), res(true)), 5);
      });
      const played = C.animate(b1.batch, b1.g);
      await zoomed;
      for (const put of undo) put();
      await played;
      return { late, wrote };
    },
    { b0, b1 },
  );
  assert.deepEqual(r, { late: [], wrote: true });
});

test('the turn banner goes up after a redraw without asking the page for a style or a box, fading in from its hidden look; its place over the middle is set in the frame that shows it', async () => {
  const [{ before }] = gameBatches(2, 33).slice(66, 67);
  const r = await pages.onPage(async (before) => {
    const frame = () => new Promise((res) => requestAnimationFrame(res));
    setTable(before);
    await frame();
    await frame();
    const { turnBanner } = await import('/client/notices.js');
    // every way to ask for a box or the window's size, while the banner goes up
    const asked = [];
    const undo = [];
    for (const name of ['getBoundingClientRect', 'getClientRects']) {
      const real = Element.prototype[name];
      Element.prototype[name] = function (...a) {
        asked.push(name);
        return real.apply(this, a);
      };
      undo.push(() => (Element.prototype[name] = real));
    }
    const style = window.getComputedStyle;
    window.getComputedStyle = function (...a) {
      asked.push('getComputedStyle');
      return style.apply(this, a);
    };
    undo.push(() => (window.getComputedStyle = style));
    for (const [obj, names] of [[HTMLElement.prototype, ['offsetWidth', 'offsetHeight', 'offsetTop', 'offsetLeft']], [Element.prototype, ['clientWidth', 'clientHeight', 'scrollTop', 'scrollHeight']], [window, ['innerWidth', 'innerHeight']]]) {
      for (const name of names) {
        const d = Object.getOwnPropertyDescriptor(obj, name);
        Object.defineProperty(obj, name, { ...d, get() { asked.push(name); return d.get.call(this); } });
        undo.push(() => Object.defineProperty(obj, name, d));
      }
    }
    // a redraw has just written the table
    document.querySelector('.status').textContent = 'Ben is thinking';
    turnBanner('Ben’s turn', false);
    for (const put of undo) put();
    const bar = document.getElementById('turnbar');
    const shown = [bar.className, bar.textContent];
    await frame();
    // the page's first banner: its show's opacity runs from the hidden look
    const fade = bar.getAnimations().find((a) => a.transitionProperty === 'opacity');
    const from = fade ? Number(fade.effect.getKeyframes()[0].opacity) : null;
    const c = document.querySelector('.center').getBoundingClientRect();
    const placed = [parseFloat(bar.style.left) - (c.left + c.width / 2), parseFloat(bar.style.top) - (c.top + c.height / 2)].map((d) => Math.abs(d) < 0.5);
    return { asked, shown, from, placed };
  }, before);
  assert.deepEqual(r, { asked: [], shown: ['show', 'Ben’s turn'], from: 0, placed: [true, true] });
});

test('a Barrier that answers later in a batch is made in an idle moment before its step: its step only puts it on the page and plays it', async () => {
  const { before, batch, g } = heaviestBatch();
  const r = await pages.onPage(
    async ({ before, batch, g }) => {
      // a slow pace: the idle moments the Barrier is made in come before it on a busy machine too
      setTable(before, { pace: 0.4 });
      applyState(before, []);
      // frames counted as they come; each animation of a honeycomb cell noted with the frame it was made in
      let frame = 0;
      let counting = true;
      const count = () => {
        frame++;
        if (counting) requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
      const made = new Map();
      const Real = window.Animation;
      window.Animation = function (effect, timeline) {
        const a = new Real(effect, timeline);
        if (effect?.target instanceof SVGPathElement) made.set(effect.target, frame);
        return a;
      };
      let shown = null;
      const mo = new MutationObserver((l) => l.forEach((m) => m.addedNodes.forEach((n) => {
        if (shown == null && n.classList?.contains('stage') && n.querySelector('path.f')) shown = { frame, stage: n };
      })));
      mo.observe(document.getElementById('fx'), { childList: true });
      try {
        await C.animate(batch, g);
      } finally {
        window.Animation = Real;
        mo.disconnect();
        counting = false;
      }
      const cells = shown ? [...shown.stage.querySelectorAll('path')] : [];
      return {
        shownAt: shown?.frame ?? null,
        cells: cells.length,
        madeAt: cells.map((el) => made.get(el) ?? null),
      };
    },
    { before, batch, g },
    { realFx: true },
  );
  assert.ok(r.shownAt != null, 'the honeycomb showed');
  assert.equal(r.cells, 26);
  assert.ok(r.madeAt.every((f) => f != null && f < r.shownAt), `every cell's animations were made in a frame before the one that shows it: ${JSON.stringify(r)}`);
});
