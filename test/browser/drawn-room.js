// A room state made from an engine position, and the page's renderer drawing
// it as the applied state: the shared set-up of the tests that read what the
// table, its dialogs and the results draw.
import { view } from '../../public/game/engine.js';

/**
 * Seat `me`'s room state of engine state `s`, as the game server sends it.
 * The seats are online people unless `seats` is given; further fields of the
 * state (`match`, `span`, `team`…) come in `extra`.
 * @param {any} s @param {number} [me]
 * @param {{seats?: any[], deadline?: any, host?: boolean, [field: string]: any}} [opts]
 */
export function room(s, me = 0, { seats, deadline = null, host = true, ...extra } = {}) {
  const g = view(s, me);
  g.logTotal = s.log.length;
  const table = seats ?? s.players.map((P) => ({ name: P.name, bot: null, online: true }));
  return { t: 'state', game: g, table, seats: table, size: s.players.length, seat: me, host, deadline, match: null, ...extra };
}

/** The room state of game view `g` (as seat `g.me` receives it), its seats online people. */
export function roomOfView(g) {
  const table = g.players.map((P) => ({ name: P.name, bot: null, online: true }));
  return { t: 'state', game: g, table, seats: table, size: g.players.length, seat: g.me ?? 0, host: true, deadline: null, match: null };
}

/**
 * Draws room state `m` as the applied state through the page's renderer. Each
 * field of `extra` goes where it lives: the room visit's session or S itself.
 * Options: `socket` gives the page an open socket whose sent moves are kept in
 * `window.__sent`; `results` notes that the results first showed now, as the
 * state queue does when it applies a won game.
 */
export function show(page, m, extra = {}, { socket = false, results = false } = {}) {
  return page.evaluate(
    async ({ m, extra, socket, results }) => {
      const { render } = await import('/client/render.js');
      Object.assign(__tarn, { room: 'ABCD', msg: m, ui: {}, sent: false });
      if (socket) {
        window.__sent = [];
        __tarn.ws = { readyState: 1, send: (x) => window.__sent.push(JSON.parse(x)), close() {} };
      }
      const won = results && m.game?.winner != null;
      const awardsAt = won ? { key: `ABCD:${m.game.logTotal ?? m.game.round}`, at: Date.now() } : null;
      Object.assign(__tarn.session, { latest: m.game, logSeen: null, rowsFor: null, awardsAt, reward: null });
      for (const [k, v] of Object.entries(extra)) (Object.hasOwn(__tarn.session, k) ? __tarn.session : __tarn)[k] = v;
      render();
    },
    { m, extra, socket, results },
  );
}

/** A two-player state for seat 0 whose log ends at `total`, as the server sends it. */
export function twoSeatState(total) {
  const log = [];
  for (let i = Math.max(0, total - 5); i < total; i++) log.push({ k: 'draw', p: 1, r: 2 });
  return {
    t: 'state',
    game: {
      me: 0, turn: 1, winner: null, pending: null, round: 2, phase: 'main', acted: null, reshuffles: 0, deckTop: null,
      players: [
        { i: 0, name: 'Ann', hp: 10, maxHp: 10, shield: 0, hand: [], field: null },
        { i: 1, name: 'Ben', hp: 10, maxHp: 10, shield: 0, hand: 2, field: null },
      ],
      log,
      logTotal: total,
    },
    table: [{ name: 'Ann', online: true }, { name: 'Ben', online: true }],
    seats: [{ name: 'Ann' }, { name: 'Ben' }],
    size: 2, seat: 0, host: false, deadline: null, match: null,
  };
}
