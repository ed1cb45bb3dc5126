// The move sender and the state queue: a move locks the controls until its
// result is known; incoming states wait their turn, their new log entries
// play as effects on the old table, and only then is the state applied.
import { thaiLines } from './thai.js';
import { S, t, esc, own, store, fxOn, nameText, escNames } from './core.js';
import { setView, keepLog } from './view.js';
import { send, dispatch } from './protocol.js';
import { hooks } from './hooks.js';
import { sfx } from './sound.js';
import * as FX from '../fx-settings.js';
import { CARDS } from '../game/engine.js';
import { chatItem } from '../game/cosmetics.js';
import { logLine } from '../i18n.js';
import { refusalText } from './refusals.js';
import { rewardCoins } from './api.js';
import { toast, turnBanner, updateBlocked } from './notices.js';

export const LOCK_MS = 4000;
export const SKIP_AT = 5; // this many states waiting behind one: it is applied without effects
// A batch too long to play within a few seconds is a catch-up (a long drop, or
// a server in a hurry), applied at once without effects or sounds entry by entry.
export const CATCH_UP_MS = 12000;
const ENTRY_MS = 400; // the least an entry's effect takes at the fastest pace
export const CATCH_UP_AT = Math.ceil(CATCH_UP_MS / ENTRY_MS);
export const BATCH_MS = 6000;
export const PICK_PAUSE_MS = 1100; // Reckless draw: the caster sees the damage land first
const BUBBLE_MS = 3000;

/** States waiting, oldest first. */
export const inbox = [];
export let pumping = false;

// ── The move lock ──────────────────────────────────────────────────────────

// The lock's time ran out while states were still queued: it opens when the
// queue has drained, so no control comes back on a table that is behind.
let lockRanOut = false;

function lock(total) {
  S.sent = total;
  lockRanOut = false;
  clearTimeout(S.sentTimer);
  S.sentTimer = setTimeout(() => {
    S.sentTimer = null;
    if (pumping || inbox.length) {
      lockRanOut = true;
      return;
    }
    S.sent = false;
    refresh();
  }, LOCK_MS);
}

function release() {
  S.sent = false;
  S.sentDraw = false;
  lockRanOut = false;
  clearTimeout(S.sentTimer);
  S.sentTimer = null;
}

/** Opens the lock without a redraw (leaving the room). */
export function releaseLock() {
  release();
  S.sentCard = null;
  S.sentFlown = false;
}

/** The card of the move in flight has flown from the hand (the choreography). */
export function cardFlown() {
  S.sentFlown = true;
}

/** Opens the lock and redraws (an error, a new open of the socket). */
export function unlock() {
  release();
  refresh();
}

/** No move made since now (the lesson's guide, at each new step). */
export function forgetMove() {
  S.session.moved = false;
}

/** Sends move `a` and locks the controls until its result is known. */
export function act(a) {
  S.session.moved = true;
  send({ t: 'act', a });
  setView(keepPanel());
  S.sentCard = a?.id ?? null;
  S.sentFlown = false;
  // the table draws the deck pile `tapped` while a draw is in flight
  S.sentDraw = a?.type === 'draw';
  // Every move adds to the log: the lock holds until a state with a larger logTotal.
  lock(S.msg?.game?.logTotal ?? 0);
  hooks.render();
}

// ── Inspect views ──────────────────────────────────────────────────────────

function keepPanel(ui = S.ui) {
  return ui?.panel != null ? { panel: ui.panel } : {};
}

export function inspecting() {
  const ui = S.ui || {};
  return ui.zoom != null || (ui.sel != null && !ui.mode) || ui.panel === 'discard';
}

function closeInspect() {
  keepLog();
}

const offensive = (k) => own(CARDS, k)?.type === 'off';

/** Whether the new entries of `g` hold something this player must not miss. */
export function mustSee(g, fresh) {
  if (g.winner != null || g.pending?.me) return true;
  const me = g.me;
  return fresh.some(
    (e) =>
      (e.k === 'turn' && e.p === me) ||
      (e.k === 'play' && e.to === me && e.p !== me && offensive(e.card)) ||
      ((e.k === 'meteorRandom' || (e.k === 'moonfall' && e.card != null) || (e.k === 'eventHit' && e.event === 'meteorveil')) &&
        e.p === me) ||
      (e.k === 'sniped' && e.from === me) ||
      (e.k === 'dmg' && e.p === me),
  );
}

/** Redraw for background changes; an inspect view is left still but for the lock. */
export function refresh() {
  if (!inspecting()) hooks.render();
  else hooks.renderSending();
}

// ── The live log ───────────────────────────────────────────────────────────

export function nameOf(pid) {
  return S.msg?.table?.[pid]?.name ?? S.session.latest?.players?.[pid]?.name ?? '?';
}

/** Player `pid`'s name for a drawn text: marked to be set apart from the words around it. */
export const shownName = (pid) => nameText(nameOf(pid));

export function logItems(g) {
  return g.log.map((e) => `<li class="k-${esc(e.k)}">${escNames(thaiLines(logLine(S.lang, e, shownName)))}</li>`).join('');
}

/** The number of entries of a game's log: its total, as the server sends only a tail. */
export function logCount(g) {
  return Number.isInteger(g?.logTotal) ? g.logTotal : (g?.log?.length ?? 0);
}

/**
 * Counts the shown log as read: first when a game's log arrives in this visit,
 * and all along while the log panel is open; a shorter log (a rematch) lowers it.
 */
export function markLogSeen() {
  const g = S.session.latest ?? S.msg?.game;
  if (!g) return;
  const total = logCount(g);
  const s = S.session;
  if (s.logSeen == null || S.ui.panel === 'log' || s.logSeen > total) s.logSeen = total;
}

/**
 * The log list redrawn from S.session.latest as soon as the page is free; a
 * reader near its end follows it, any other keeps its place. States that
 * arrive together (a burst after a drop, a server in a hurry) draw it once,
 * after the last: each drawing lays the page out twice.
 */
export function liveLog() {
  if (!S.session.latest) return;
  markLogSeen();
  if (S.logDue) return;
  S.logDue = true;
  afterArrivals(() => {
    S.logDue = false;
    hooks.renderLog();
  });
}

/** Runs `f` in a task of its own, after the tasks already waiting (the frames of the socket). */
function afterArrivals(f) {
  const scheduler = /** @type {any} */ (globalThis).scheduler;
  if (typeof scheduler?.postTask === 'function') scheduler.postTask(f, { priority: 'user-visible' });
  else setTimeout(f, 0);
}

/** A promise settled by `afterArrivals`: the queue goes on in a task of its own. */
const nextTask = () => new Promise((resolve) => afterArrivals(resolve));

// ── The kept room ──────────────────────────────────────────────────────────

/** Remembers the room of a running game, or forgets it for a false value. */
export function keepRoom(room) {
  const v = room ? String(room) : null;
  if (store.get('room') === v) return;
  if (v) store.set('room', v);
  else store.del('room');
}

/** A `pong`: one slow trip is not yet a bad connection. */
export function onPong(m) {
  if (typeof m.at !== 'number' || !Number.isFinite(m.at)) return;
  const sample = Math.max(0, Date.now() - m.at);
  S.rtt = S.rtt === undefined ? sample : 0.6 * S.rtt + 0.4 * sample;
}

// ── Messages ───────────────────────────────────────────────────────────────

const isIndex = (n) => Number.isInteger(n) && n >= 0;

const ON = {
  error(m) {
    if (m.m === 'update coming') {
      updateBlocked();
      return;
    }
    S.session.moved = false;
    if (S.sent !== false) unlock();
    toast(refusalText(m.m));
  },
  chat(m) {
    const key = isIndex(m.pid) ? m.pid : isIndex(m.seat) ? 's' + m.seat : null;
    // only what a bubble can draw: an unknown id must never reach render()
    const what = chatItem(m);
    if (key == null || what == null) return;
    S.session.bubbles[key] = { ...what, until: Date.now() + BUBBLE_MS };
    if (what.e != null || what.m >= 100) sfx.emote();
    else sfx.chat();
    hooks.showBubble(key);
  },
  pong: onPong,
  reward(m) {
    if (typeof m.coins === 'number') rewardCoins(m.coins);
    S.session.reward = { earned: m.earned, daily: m.daily, cut: m.cut };
    hooks.loadQuests();
    if (S.room) hooks.render();
  },
  state(m) {
    const g = m.game ?? null;
    if (g != null && (typeof g !== 'object' || !Array.isArray(g.log) || !Number.isInteger(g.logTotal))) return;
    S.session.latest = g;
    if (!S.tut) keepRoom(g && g.winner == null ? S.room : false);
    if (g) liveLog(); // the log never waits behind effects or an inspect view
    stamp(m);
    inbox.push(m);
    setPace();
    if (!pumping) pump();
  },
};

/** The room socket's message handler (the tutorial's socket feeds it too). */
export function onMessage(m) {
  dispatch(ON, m);
}

// ── The effect pace ────────────────────────────────────────────────────────
// One writer. The state queue sets the backlog's pace; the last hit fixes it at
// its slow motion and a forming card caps it, each for as long as it holds.
// Letting go returns to the backlog's pace of that moment, never to a value
// saved before the hold, and a state arriving meanwhile never lifts a hold.

let backlog = 1;
/** @type {{fixed?: number, cap?: number}[]} */
const holds = [];

function write() {
  let p = backlog;
  for (const h of holds) if (h.fixed != null) p = h.fixed;
  for (const h of holds) if (h.cap != null) p = Math.min(p, h.cap);
  FX.settings.pace = p;
}

/** The state queue's pace for its backlog; a hold in force still wins. */
export function setBacklogPace(p) {
  backlog = p;
  write();
}

/** The backlog's own pace, whatever holds it. */
export function backlogPace() {
  return backlog;
}

/**
 * Holds the pace at `fixed` or at most `cap` until the returned function is
 * called (once is enough; later calls do nothing).
 * @param {{fixed?: number, cap?: number}} hold
 */
export function holdPace(hold) {
  const h = { ...hold };
  holds.push(h);
  write();
  return () => {
    const i = holds.indexOf(h);
    if (i < 0) return;
    holds.splice(i, 1);
    write();
  };
}

// ── The queue's clock ──────────────────────────────────────────────────────
// A real-time game is fair only while the page shows it as it stands: the
// server's clocks run from the moment it sends a state. So the queue keeps
// time as well as counting. Each state is stamped as it arrives; a waiting
// state is reached (its batch begins, or it applies) within BEHIND_MS of its
// arrival, and one that asks this player to act (an answer, or the start of
// their turn) is on screen within ACT_MS. The batch on the table speeds up as
// far as its end needs, and the past is cut short when even the fastest pace
// would keep a state waiting too long: what is left of it applies at once, as
// a catch-up. With nothing waiting and nothing asked every batch plays at pace 1.

export const ACT_MS = 1100;
export const BEHIND_MS = 2000;
// an asking state is reached this soon, which leaves the rest of ACT_MS to its own batch
const ACT_REACH_MS = 400;
export const PACES = [1, 1.6, 2.5];
const FASTEST = PACES[PACES.length - 1];

/**
 * Roughly how long an entry of each kind plays at pace 1 (ms), fitted to the
 * batches of six-seat bots' games played with the real effects: what the
 * queue plans with. A hit's time is the damage's (an attack played and
 * answered later takes the play's alone).
 */
export const PLAY_MS = {
  turn: 1000,
  draw: 650,
  play: 1300,
  dmg: 1200,
  respond: 1000,
  place: 320,
  discard: 320,
  event: 850,
  eventHit: 550,
  meteorRandom: 800,
  freeze: 1000,
  skip: 1200,
  out: 300,
  heal: 1000,
  arrowrain: 1300,
  moonfall: 800,
  sniped: 1000,
  steal: 900,
  ensnare: 600,
  javelinStrike: 900,
  taunt: 700,
  shieldUp: 1200,
  voidUp: 1200,
  chrono: 1200,
  reckless: 700,
};

/**
 * What the queue knows of a waiting state from its arrival: when it came,
 * whether it asks this player to act, how long its new entries play at pace
 * 1, and whether it is known to be the past already (the page came back).
 * @type {WeakMap<object, {at: number, asks: boolean, est: number, past: boolean}>}
 */
const arrivals = new WeakMap();

const clock = () => performance.now();
const potato = () => (S.fxLevel === 'potato' ? FX.POTATO_PACE : 1);

/** How long `list` plays at pace 1 (ms), as planned. */
export function playTime(list) {
  let ms = 0;
  for (const e of list) ms += own(PLAY_MS, e?.k) ?? 0;
  return ms;
}

/** The entries of `g` new since log total `since`, or null when it starts afresh (the first look, a new game). */
function entriesSince(g, since) {
  if (!g || since == null || g.logTotal < since) return null;
  const k = g.logTotal - since;
  return k >= g.log.length ? g.log : g.log.slice(g.log.length - k);
}

/**
 * Whether state `g` with new entries `fresh` asks this player to act now: an
 * answer, or the start of their turn (whose clock runs from its arrival while
 * the past plays). The lesson runs no clock: there only an answer asks.
 */
export function asksToAct(g, fresh) {
  if (!g || g.winner != null) return false;
  if (g.pending?.me) return true;
  if (S.tut || g.pending || g.turn !== g.me) return false;
  return fresh == null || fresh.some((e) => e?.k === 'turn' && e.p === g.me);
}

/** A state arrives: its stamp, against the state before it in the queue. */
function stamp(m) {
  const last = inbox.length ? inbox[inbox.length - 1].game?.logTotal : S.playing ? S.playing.total : S.seen;
  const fresh = entriesSince(m.game ?? null, last ?? null);
  arrivals.set(m, { at: clock(), asks: asksToAct(m.game ?? null, fresh), est: fresh ? playTime(fresh) : 0, past: S.lineBack });
  S.lineBack = false;
}

/** When state `m` must be reached: its batch begun, or it applied. */
function reachBy(m) {
  const q = arrivals.get(m);
  return q ? q.at + (q.asks ? ACT_REACH_MS : BEHIND_MS) : Infinity;
}

/** The earliest time by which a waiting state from index `from` on must be reached. */
function waitingDue(from = 0) {
  let due = Infinity;
  for (let i = from; i < inbox.length; i++) due = Math.min(due, reachBy(inbox[i]));
  return due;
}

/** The pace the batch on the table needs to end before what waits is late (1 with nothing due); plans the cut. */
function timePace() {
  clearTimeout(S.lagTimer);
  S.lagTimer = null;
  const p = S.playing;
  if (!p || S.tut) return 1;
  const now = clock();
  p.done += (now - p.mark) * backlogPace();
  p.mark = now;
  const end = Math.min(p.asks ? p.at + ACT_MS : Infinity, waitingDue());
  if (end === Infinity) return 1;
  S.lagTimer = setTimeout(() => {
    S.lagTimer = null;
    if (S.playing === p) cutShort(p);
  }, Math.max(0, end - now));
  const left = Math.max(0, p.est - p.done);
  return PACES.find((k) => now + left / (k * potato()) <= end) ?? FASTEST;
}

/** The batch on the table ends now; its state applies at once. */
function cutShort(p) {
  const cut = p.cut;
  if (!cut) return;
  p.cut = null;
  p.wasCut = true;
  cut();
  hooks.cutShort();
}

/** The page went out of view or came back: what waits is the past, and the batch on the table ends now. */
export function catchUp() {
  for (const m of inbox) {
    const q = arrivals.get(m);
    if (q) q.past = true;
  }
  if (S.playing) cutShort(S.playing);
}

/** The room's line is back after a drop: the first state's entries happened meanwhile, and apply at once. */
export function lineBack() {
  S.lineBack = true;
}

// ── The queue ──────────────────────────────────────────────────────────────

export function setPace() {
  const n = inbox.length;
  // an answer asked for runs its timer already; so does the player's own turn,
  // waiting or with only the past before it still on the table
  const asks = S.playing?.turn || inbox.some((m) => m.game?.pending?.me || arrivals.get(m)?.asks);
  let pace = asks || n >= 3 ? 2.5 : n >= 1 ? 1.6 : 1;
  pace = Math.max(pace, timePace());
  if (S.fxLevel === 'potato') pace *= FX.POTATO_PACE;
  setBacklogPace(pace);
  if (n > S.stats.most) S.stats.most = n;
}

function visible() {
  return globalThis.document?.visibilityState !== 'hidden';
}

function lastHitRunning() {
  return Boolean(S.session.lastHit) || S.slowMotion;
}

/** The entries of `g` that are new since the state last applied. */
function batchOf(g) {
  if (!g || S.seen == null || g.logTotal < S.seen) return [];
  const k = g.logTotal - S.seen;
  return k >= g.log.length ? g.log.slice() : g.log.slice(g.log.length - k);
}

/**
 * How a state's batch of `n` entries goes: `play` (its effects on the old
 * table), `skip` (applied at once, its entries' sounds and numbers still
 * given) or `catchUp` (applied at once, only the turn's cue given). `behind`
 * states wait behind it, the first of them due by `due`; `est` is its
 * playing time at pace 1.
 * @param {number} n @param {{at: number, asks: boolean, past: boolean}|undefined} q
 * @param {number} behind @param {number} due @param {number} est
 */
function verdict(n, q, behind, due, est) {
  if (n >= CATCH_UP_AT || (n > 0 && q?.past)) return 'catchUp';
  if (n === 0 || S.msg?.game == null || !visible() || !fxOn() || inspecting()) return 'skip';
  if (behind >= SKIP_AT) return 'skip';
  // even the fastest pace would keep it, or what waits behind it, from the screen too long
  if (q && !S.tut && clock() + est / (FASTEST * potato()) > Math.min(due, q.asks ? q.at + ACT_MS : Infinity)) return 'catchUp';
  return 'play';
}

/** A state that can be applied together with the one before it (same game, no results between). */
const joins = (a, b) => a.game != null && b.game != null && a.game.winner == null && b.game.logTotal >= a.game.logTotal;

/** The cue of the present a catch-up still gives: its last turn not yet played (the banner, the turn's sound). */
function cuesOf(list) {
  for (let j = list.length - 1; j >= 0; j--) if (list[j]?.k === 'turn') return list[j].played ? [] : [list[j]];
  return [];
}

/** Whether the last of `list` is the start of this player's own turn in `g`. */
function ownTurnLast(list, g) {
  const e = list[list.length - 1];
  return e?.k === 'turn' && e.p === g.me && g.winner == null;
}

/** A turn's cue given after its state applies names a new round, as its played step would. */
function markRound(fresh, roundBefore) {
  for (const e of fresh) if (e?.k === 'turn' && !e.played && Number.isInteger(e.round) && roundBefore != null && e.round !== roundBefore) e.newRound = true;
}

/**
 * Plays `batch` of state `m` on the table until it ends, its cap runs out or it
 * is cut short; true when cut. `asks`: the state asks this player to act;
 * `turn`: the batch is the past before their own turn.
 */
async function play(m, batch, cap, asks, turn) {
  const g = m.game;
  const now = clock();
  let cut = () => {};
  const cutting = new Promise((resolve) => (cut = () => resolve(null)));
  const p = { at: arrivals.get(m)?.at ?? now, asks, turn, total: g.logTotal, est: playTime(batch), done: 0, mark: now, cut, wasCut: false };
  S.playing = p;
  setPace();
  let timer;
  try {
    const capped = new Promise((resolve) => (timer = setTimeout(resolve, cap)));
    await Promise.race([Promise.resolve().then(() => hooks.animate(batch, g)), capped, cutting]);
  } catch (e) {
    console.error(e);
  } finally {
    clearTimeout(timer);
    S.playing = null;
    clearTimeout(S.lagTimer);
    S.lagTimer = null;
  }
  return p.wasCut;
}

/** Plays the queue, one state at a time in arrival order; states that would not play either are applied as one. */
export async function pump() {
  if (pumping) return;
  pumping = true;
  try {
    while (inbox.length) {
      let m = inbox.shift();
      const epoch = S.epoch || 0;
      const cur = S.msg?.game;
      let all = batchOf(m.game ?? null);
      if (inspecting() && m.game && mustSee(m.game, all)) {
        closeInspect();
        hooks.render();
        hooks.interrupted(m.game, all.length >= CATCH_UP_AT ? [] : all);
      }
      let how = verdict(all.length, arrivals.get(m), inbox.length, waitingDue(), playTime(all));
      let merged = 0;
      while (how !== 'play' && inbox.length && joins(m, inbox[0])) {
        const next = inbox[0];
        const own = entriesSince(next.game, m.game.logTotal) ?? [];
        // what closes an inspect view plays where the player sees it
        if (inspecting() && mustSee(next.game, own)) break;
        const v = verdict(own.length, arrivals.get(next), inbox.length - 1, waitingDue(1), playTime(own));
        if (v === 'play') break;
        if (v === 'catchUp') how = 'catchUp';
        m = inbox.shift();
        merged++;
      }
      const g = m.game ?? null;
      if (merged) {
        all = batchOf(g);
        if (all.length >= CATCH_UP_AT) how = 'catchUp';
      }

      // The answer dialog goes before the result's effects play.
      if (cur?.pending?.me && !g?.pending?.me && S.sent === false) {
        lock(cur.logTotal);
        hooks.render();
      }
      if (g?.pending?.me && S.inv) hooks.invClose();

      const animated = how === 'play';
      S.animated = animated;
      if (all.length) {
        if (!animated) S.stats.skipped += 1 + merged;
        else {
          S.stats.played++;
          if (backlogPace() > 1.25) S.stats.fast++;
        }
      }

      let fresh = how === 'catchUp' ? cuesOf(all) : all;
      const roundBefore = S.msg?.game?.round;
      if (animated) {
        const turns = all.filter((e) => e.k === 'turn').length;
        const cap = Math.min(CATCH_UP_MS, BATCH_MS * Math.max(1, turns) + (g.winner != null ? BATCH_MS : 0));
        // this player's turn starting is the present, not the past: its hand-off,
        // banner and sound come with the live controls (the never-played cue below)
        const asks = asksToAct(g, all);
        const past = asks && ownTurnLast(all, g) ? all.slice(0, -1) : all;
        if (past !== all) all[all.length - 1].cue = true;
        if (past.length && (await play(m, past, cap, asks, past !== all))) {
          // cut short: the rest is caught up, and an attack it left waiting never replays later
          S.stats.cut++;
          S.animated = false;
          fresh = cuesOf(all);
          dropHeld();
        }
        // a batch often ends on an animation's end, inside a frame's rendering:
        // the state is drawn in a task of its own, not in that frame's, which
        // then styled, laid out and painted the whole redraw in the same task
        if (past.length) await nextTask();
      } else {
        setPace();
        if (all.length) dropHeld(); // an old attack must never replay later
      }
      if (lastHitRunning()) {
        try {
          await hooks.lastHitOut();
        } catch (e) {
          console.error(e);
        }
      }

      if ((S.epoch || 0) !== epoch) continue; // the player left meanwhile
      markRound(fresh, roundBefore);
      setPhaseShown(null);
      let after = null;
      try {
        after = apply(m, fresh, !S.animated);
      } catch (e) {
        console.error(e);
      }
      // a state applied at once gives its after-effects (numbers, bars, sounds, the
      // turn's cue) in a task after its drawing's: on a slow phone the two together
      // held the page for several frames
      if (after) {
        await nextTask();
        try {
          if ((S.epoch || 0) === epoch && S.msg === m) after();
        } catch (e) {
          console.error(e);
        }
      }
      if (S.session.viewAway && all.length && !inbox.length) {
        S.session.viewAway = false;
        hooks.glideHome();
      }
      // each drawing in a task of its own: a burst never holds the page, and what
      // arrives meanwhile is stamped (and joined) before the next state goes (a
      // hidden page draws nothing, and may run its timers once a second)
      if (inbox.length && visible()) await nextTask();
    }
  } finally {
    pumping = false;
    setPace();
    if (lockRanOut && S.sent !== false) unlock();
  }
}

/** The attack held back and the rock over its caster go. */
function dropHeld() {
  takeDeferred();
  const rock = takeRock();
  if (rock) {
    try {
      rock.drop?.();
    } catch {}
  }
}

/** No state yet: a room entered or left. */
export function clearState() {
  S.msg = null;
  S.seen = null;
}

/** Leaving a room: states still waiting are dropped and a batch still playing applies nothing. */
export function dropQueue() {
  inbox.length = 0;
  clearTimeout(S.lagTimer);
  S.lagTimer = null;
  S.epoch = (S.epoch || 0) + 1;
}

// ── The table as shown ─────────────────────────────────────────────────────
// What the choreography remembers of the table it last showed. It changes it
// through these; the queue sets it straight itself when a batch is skipped
// or a view holds the table.

/** The phase lit on the bar, or null for the game's own. */
export function setPhaseShown(name) {
  S.session.phaseShown = name;
}

/** An entry held back until its caster has answered: it plays first in the next batch. */
export function deferEntry(e) {
  S.session.deferred = { ...e, shown: true };
}

/** The entry held back, now taken. */
export function takeDeferred() {
  const d = S.session.deferred;
  S.session.deferred = null;
  return d;
}

/** A mirrored rock held over its caster (`drop()` lets it go, `land(hit)` ends its flight). */
export function holdRock(h) {
  S.session.heldRock = h;
}

/** The rock held, now taken. */
export function takeRock() {
  const h = S.session.heldRock;
  S.session.heldRock = null;
  return h;
}

/** Seat `i`'s bars as shown. */
export function shownBars(i, hp, shield) {
  S.session.hpPrev[i] = hp;
  S.session.shieldPrev[i] = shield;
}

/** The deck's face-up top card as shown. */
export function shownDeckTop(top) {
  S.session.deckTop = top;
}

/** The reshuffles as shown. */
export function shownReshuffles(n) {
  S.session.reshufPrev = n;
}

/** The player scrolled away from the own seat to aim: the view glides back once the move has played. */
export function viewedAway() {
  S.session.viewAway = true;
}

/** Back in the lobby from a finished game; the next game's first state ends it. */
export function backToLobby() {
  S.session.inLobby = true;
}

// ── Applying a state ───────────────────────────────────────────────────────

/** The key of a finished game's awards: the room and the game's log total (its round without one). */
export function awardsKey(g) {
  return `${S.room}:${g.logTotal ?? g.round}`;
}

function handHas(g, id) {
  const hand = g.players?.[g.me]?.hand;
  return Array.isArray(hand) && hand.some((c) => c.id === id);
}

/**
 * Makes state `m` current; `fresh` are its new log entries. With `split`, its
 * after-effects are not given but returned, for a task of their own.
 * @returns {(() => void)|null}
 */
export function apply(m, fresh = [], split = false) {
  S.msg = m;
  hooks.syncStatus();
  const g = m.game ?? null;
  if (S.sent !== false && (!g || g.logTotal > S.sent)) release();
  if (!g) {
    S.seen = null;
    hooks.render();
    return null;
  }
  if (g.winner == null) {
    S.session.inLobby = false;
    S.session.reward = null;
    S.session.rowsFor = null;
  }
  let opening = false;
  if (S.seen == null || g.logTotal < S.seen) {
    // joined late, or a new game or rematch began
    shownReshuffles(null);
    fresh = [];
    opening = g.winner == null;
  }
  S.seen = g.logTotal;

  if (inspecting() && mustSee(g, fresh)) closeInspect();
  if (inspecting()) {
    // the view holds; the table catches up when it closes
    for (const P of g.players) shownBars(P.i, P.hp, P.shield);
    shownDeckTop(g.deckTop);
    shownReshuffles(g.reshuffles);
    refresh();
    return null;
  }

  if (g.pending?.me && g.pending.pick && fresh.some((e) => e.k === 'dmg' && e.p === g.me)) {
    S.session.pickAt = Date.now() + PICK_PAUSE_MS;
    setTimeout(refresh, PICK_PAUSE_MS);
  }
  if (g.turn !== g.me || g.pending || g.winner != null) {
    /** @type {import('./core.js').ViewState} */
    const ui = {};
    if (S.ui.panel != null && S.ui.panel !== 'discard') ui.panel = S.ui.panel;
    if (S.ui.mode === 'snipe') ui.mode = 'snipe';
    setView(ui);
  }
  if (S.ui.sel != null && !handHas(g, S.ui.sel)) setView(keepPanel());
  if (g.winner == null && S.session.lastWinner != null) S.session.bubbles = {};
  S.session.lastWinner = g.winner;

  // the results' first showing: the awards land from now on, and only this drawing slides the rows in
  const results = g.winner != null && S.session.rowsFor !== g.logTotal;
  if (results && S.session.awardsAt?.key !== awardsKey(g)) S.session.awardsAt = { key: awardsKey(g), at: Date.now() };
  hooks.render();
  if (results) S.session.rowsFor = g.logTotal;
  if (g.winner != null) {
    const now = Date.now();
    for (const [k, b] of Object.entries(S.session.bubbles)) {
      if (b.until > now) hooks.showBubble(/^\d+$/.test(k) ? Number(k) : k);
    }
  }
  const after = () => {
    hooks.effects(fresh, g);
    if (opening) {
      const mine = g.turn === g.me;
      turnBanner(mine ? t('yourTurn') : t('turnOf', shownName(g.turn)), mine);
    }
  };
  if (split) return after;
  after();
  return null;
}

