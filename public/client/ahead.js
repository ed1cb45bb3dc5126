// The screen one tap away (in a game, the results it ends with), laid out
// once ahead, out of sight, in an idle moment of the screen before it. On a
// phone a screen's first layout costs several times its next one (its words
// shaped in the web fonts for the first time, its rules' declarations parsed
// as they first match): at 4x CPU the Play sheet's first tap laid out in
// 110-160 ms and the next in 20-45, the table's first frame in 140-200 ms and
// the next in 15-40. Each screen is laid out once a language, a few elements
// an idle moment, in a host of its own under <body> that is gone again before
// the task ends: no frame ever shows it and nothing else sees it.
import { S, routePage } from './core.js';
import { playSheet } from './screens/title.js';
import { part } from './parts.js';
import { newGame, view } from '../game/engine.js';

// The longest a piece waits for an idle moment, the idle time it wants, and
// the most elements a piece lays out (one piece an idle moment: at 4x CPU a
// screen's first layout taken whole was a task of 200 ms and more).
const IDLE_WAIT_MS = 4000;
const IDLE_WANT_MS = 20;
const PIECE_MAX = 16;
// How often a laying out held back by an open window looks again.
const WINDOW_WAIT_MS = 1000;

/**
 * The markup of the screen one tap away from each screen (`screenOf`), or
 * null when there is none to lay out now.
 * @type {Object<string, () => string | null>}
 */
const NEXT = {
  // the title, with its Play sheet not yet open
  home: () => (routePage() || S.queue != null || S.ui.panel ? null : playSheet()),
  // the title's Play sheet: the lobby of a bots room, its first tile
  play: () => sampleLobby(),
  // a room's lobby: its table
  lobby: () => sampleTable(S.msg),
  // a game under way: the results it ends with
  game: () => sampleResults(S.msg),
};

// The window a place is itself (the next screen is opened from it): not in the way.
const OWN_WINDOW = { play: '.play-screen' };

/** Where the player is, as NEXT knows places: a screen, or the title with its Play sheet open. */
function placeOf(screen) {
  return screen === 'home' && S.ui.panel === 'play' && !routePage() ? 'play' : screen;
}

/** @view @type {Set<string>} the screens laid out ahead, by language */
const done = new Set();
/** @view @type {{key: string} | null} the laying out under way: a later screen's takes its place */
let under = null;

/**
 * After a drawing of screen `screen`: the screen one tap away is laid out in
 * the idle moments that follow, a piece each, once a language, while
 * `screenNow()` is still `screen`.
 */
export function layOutNext(screen, screenNow, win = globalThis) {
  const place = placeOf(screen);
  const key = `${S.lang}:${place}`;
  const rIC = win.requestIdleCallback;
  if (under?.key === key || done.has(key) || !Object.hasOwn(NEXT, place) || typeof rIC !== 'function') return;
  const mine = { key };
  under = mine;
  /** @type {ReturnType<typeof pieces> | null} */
  let left = null;
  const stop = () => {
    if (under === mine) under = null;
  };
  const go = (/** @type {IdleDeadline} */ idle) => {
    if (under !== mine) return;
    if (!idle.didTimeout && idle.timeRemaining() < IDLE_WANT_MS) return rIC(go, { timeout: IDLE_WAIT_MS });
    if (placeOf(screenNow()) !== place) {
      // left before it was all laid out: laid out afresh the next time
      if (left?.length) done.delete(key);
      return stop();
    }
    // a window the player has open (a sheet, a question) is left in peace,
    // its focus theirs: looked at again a while later
    if (windowShown(win.document, OWN_WINDOW[place])) return win.setTimeout(() => rIC(go, { timeout: IDLE_WAIT_MS }), WINDOW_WAIT_MS);
    try {
      if (!left) {
        const html = NEXT[place]();
        if (html == null) return stop();
        done.add(key);
        left = pieces(html, win.document);
      } else layOut(/** @type {any} */ (left.shift()), win.document);
    } catch (err) {
      console.error(err);
      left = [];
    }
    if (left.length) rIC(go, { timeout: IDLE_WAIT_MS });
    else stop();
  };
  rIC(go, { timeout: IDLE_WAIT_MS });
}

/** Whether a window (a sheet, a question) other than the one `own` selects shows on the page. */
function windowShown(doc, own) {
  return [...doc.querySelectorAll('[role="dialog"], [role="alertdialog"]')].some((el) => !(own && el.matches(own)) && (el.checkVisibility?.() ?? true));
}

/**
 * The elements of `html` in pieces of at most PIECE_MAX elements, each with
 * the chain of elements it stands in (its rules match as they would on the
 * screen). Its pictures are dropped: a screen the player never opens costs
 * no line.
 * @returns {{chain: Element[], nodes: Element[]}[]}
 */
export function pieces(html, doc = globalThis.document) {
  const t = doc.createElement('template');
  t.innerHTML = html.replace(/\s(src|srcset)="[^"]*"/g, '');
  /** @type {{chain: Element[], nodes: Element[]}[]} */
  const out = [];
  const size = (/** @type {Element} */ el) => 1 + el.getElementsByTagName('*').length;
  const walk = (/** @type {ParentNode} */ parent, /** @type {Element[]} */ chain) => {
    /** @type {Element[]} */
    let group = [];
    let n = 0;
    const flush = () => {
      if (group.length) out.push({ chain, nodes: group });
      group = [];
      n = 0;
    };
    for (const el of parent.children) {
      const k = size(el);
      if (k > PIECE_MAX) {
        flush();
        walk(el, [...chain, el]);
        continue;
      }
      if (n + k > PIECE_MAX) flush();
      group.push(el);
      n += k;
    }
    flush();
  };
  walk(t.content, []);
  return out;
}

/** Lays piece `piece` out once in a hidden host inside copies of its chain, and takes it away, in this task. */
export function layOut(piece, doc = globalThis.document) {
  if (!doc?.body) return;
  const host = doc.createElement('div');
  host.style.cssText = 'position:fixed;inset:0;visibility:hidden;pointer-events:none;contain:strict';
  host.setAttribute('aria-hidden', 'true');
  host.inert = true;
  let at = host;
  for (const el of piece.chain) at = at.appendChild(el.cloneNode(false));
  for (const el of piece.nodes) at.append(el.cloneNode(true));
  doc.body.append(host);
  void host.offsetHeight;
  host.remove();
}

/** A bots room's lobby as its tile on the Play sheet opens it: this player and a bot, its level and deck. */
export function sampleLobby() {
  const room = part('room');
  if (!room?.lobby) return null;
  const seats = [
    { name: String(S.me?.name || S.name || 'Player'), bot: null, host: true, online: true, card: null },
    { name: 'Bot', bot: 'balanced', host: false, online: true, card: null },
  ];
  return room.lobby({ t: 'state', game: null, table: seats, seats, size: 2, seat: 0, host: true, solo: true, team: null, level: 'balanced', deck: null, deadline: null, match: null });
}

/** A table like the one lobby state `m` starts: its seats' names, dealt by the rules. */
export function sampleTable(m) {
  const table = part('room');
  if (!m || !table?.game) return null;
  const seats = (Array.isArray(m.seats) ? m.seats : []).filter((x) => x != null);
  const n = Math.min(6, Math.max(2, Number(m.size) || seats.length || 2));
  const names = Array.from({ length: n }, (_, i) => String(seats[i]?.name ?? `Bot ${i}`));
  const g = view(newGame({ names, seed: 1 }), 0);
  const list = names.map((name) => ({ name, bot: null, online: true }));
  return table.game({ t: 'state', game: g, table: list, seats: list, size: n, seat: 0, host: true, deadline: null, match: null });
}

/** The results sheet a game under way ends with, drawn as if this player had won it, inside the table it shows on. */
export function sampleResults(m) {
  const room = part('room');
  const g = m?.game;
  if (!g || g.winner != null || S.tut != null || !room?.results) return null;
  return `<div class="table">${room.results({ ...g, winner: g.me ?? 0 }, m)}</div>`;
}
