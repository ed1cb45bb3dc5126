// What the page tests of the state queue share: a small room state fixture,
// the presentation hooks recorded (and the batches held until the test lets
// them go), and a page whose clock only the test moves.
import { until, pauseSoon } from './harness.js';

/** A two-player state for seat 0 whose log tail ends at `total`. */
export function state(total, { turn = 1, me = 0, winner = null, pending = null, kind = 'draw', tail = 1, p = 1 } = {}) {
  const log = [];
  for (let i = Math.max(0, total - tail); i < total; i++) log.push({ k: kind, p, r: 1, n: i });
  return {
    t: 'state',
    game: {
      me, turn, winner, pending, round: 1, phase: 'main', acted: null, reshuffles: 0, deckTop: null,
      players: [
        { i: 0, name: 'Ann', hp: 10, shield: 0, hand: [{ id: 0, key: 'fireball' }] },
        { i: 1, name: 'Ben', hp: 10, shield: 0, hand: 1 },
      ],
      log,
      logTotal: total,
    },
    table: [{ name: 'Ann' }, { name: 'Ben' }],
    seats: [{ name: 'Ann' }, { name: 'Ben' }],
    size: 2, seat: me, host: true, deadline: null, match: null,
  };
}

/** The state that starts seat 0's turn: its one new entry is that turn. */
export const myTurn = (total) => state(total, { turn: 0, kind: 'turn', p: 0 });

/**
 * Records the presentation hooks in `window.__calls`, and the toasts, turn
 * banners and notes the queue shows itself; `animate` waits for `__go()`
 * unless `__auto`. With `draw`, the real drawing still runs behind the
 * recorded `render` (the table is on the page); with `fx`, the real
 * after-effects behind the recorded `effects`.
 */
export function recordHooks(page, { draw = false, fx = false } = {}) {
  return page.evaluate(async ({ draw, fx }) => {
    const { setHooks, hooks } = await import('/client/hooks.js');
    const realRender = hooks.render;
    const realEffects = hooks.effects;
    window.__calls = [];
    // the toast and the banner are one element each whose text is replaced; a note is added whole
    new MutationObserver((list) => {
      for (const m of list) {
        const el = /** @type {Element} */ (m.target);
        const text = [...m.addedNodes].map((n) => n.textContent).join('');
        if (el.id === 'toast' && text) __calls.push(`toast:${text}`);
        else if (el.id === 'turnbar' && text) __calls.push(`banner:${text}:${el.classList.contains('is-you')}`);
        else for (const n of m.addedNodes) if (n instanceof Element && n.matches('#notes, .note')) __calls.push(`note:${n.textContent}`);
      }
    }).observe(document.body, { childList: true, subtree: true });
    window.__held = [];
    window.__auto = false;
    window.__go = () => window.__held.splice(0).forEach((f) => f());
    setHooks({
      animate: (fresh, g) => {
        __calls.push(`animate:${g.logTotal}:${fresh.map((e) => e.n).join(',')}:${__fx.settings.pace}`);
        if (window.__fail) return Promise.reject(new Error('effect failed'));
        return window.__auto ? Promise.resolve() : new Promise((resolve) => __held.push(resolve));
      },
      lastHitOut: () => {
        __calls.push('lastHitOut');
        __tarn.session.lastHit = null;
        __tarn.slowMotion = false;
        return Promise.resolve();
      },
      showBubble: (key) => __calls.push(`bubble:${JSON.stringify(key)}`),
      loadQuests: () => __calls.push('loadQuests'),
      render: () => {
        __calls.push('render');
        if (draw) realRender();
      },
      effects: (fresh, g) => {
        __calls.push(`effects:${g ? g.logTotal : '-'}:${fresh.length}`);
        if (fx) realEffects(fresh, g);
      },
      interrupted: () => __calls.push('interrupted'),
    });
  }, { draw, fx });
}

export const calls = (page) => page.evaluate(() => window.__calls.slice());

/**
 * Opens a page (`open(opts)`) whose clock stands still from a second after it
 * loads: on a busy machine the socket's watchdog would take a slow line for
 * dead and redial, and the stand-in's greeting on the new socket (a room with
 * no game) would reset the table the test builds from pushed states.
 */
export async function openSteady(open, opts = {}) {
  const opened = await open({ ...opts, clock: true });
  await pauseSoon(opened.page, 1000); // from the page's own time
  return opened;
}

/**
 * The room socket is open and the boot's own fetches (release notes, account)
 * have landed: on a busy machine one landing later would draw once more among
 * the hooks a test records.
 */
export async function opened(page) {
  await until(() => page.evaluate(() => __tarn.ws?.readyState === 1 && !__tarn.down && __tarn.msg != null));
  await page.waitForLoadState('networkidle');
}
