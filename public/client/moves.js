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
// The page must never fall behind the game it shows: no batch's effects hold
// the table longer than this (less than the time a player has to answer),
// and a batch too long to play within it is a catch-up (a long drop, or a
// server in a hurry), applied at once without effects or sounds entry by entry.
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

/** The log list redrawn from S.session.latest at once; a reader near its end follows it, any other keeps its place. */
export function liveLog() {
  if (!S.session.latest) return;
  markLogSeen();
  hooks.renderLog();
}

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

// ── The queue ──────────────────────────────────────────────────────────────

export function setPace() {
  const n = inbox.length;
  const asks = inbox.some((m) => m.game?.pending?.me);
  let pace = asks || n >= 3 ? 2.5 : n >= 1 ? 1.6 : 1;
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

/** Waits for `promise` or `ms`, whichever comes first; the cap is no failure. */
async function capped(promise, ms) {
  let timer;
  try {
    await Promise.race([promise, new Promise((resolve) => (timer = setTimeout(resolve, ms)))]);
  } finally {
    clearTimeout(timer);
  }
}

/** Plays the queue, one state at a time in arrival order. */
export async function pump() {
  if (pumping) return;
  pumping = true;
  try {
    while (inbox.length) {
      const m = inbox.shift();
      const g = m.game ?? null;
      const epoch = S.epoch || 0;
      const cur = S.msg?.game;

      // The answer dialog goes before the result's effects play.
      if (cur?.pending?.me && !g?.pending?.me && S.sent === false) {
        lock(cur.logTotal);
        hooks.render();
      }
      if (g?.pending?.me && S.inv) hooks.invClose();

      const all = batchOf(g);
      const catchUp = all.length >= CATCH_UP_AT;
      const batch = catchUp ? [] : all;
      if (inspecting() && g && mustSee(g, all)) {
        closeInspect();
        hooks.render();
        hooks.interrupted(g, batch);
      }
      setPace();

      const animated =
        batch.length > 0 && cur != null && inbox.length < SKIP_AT && visible() && fxOn() && !inspecting();
      S.animated = animated;
      if (all.length) {
        if (!animated) S.stats.skipped++;
        else {
          S.stats.played++;
          if (backlogPace() > 1.25) S.stats.fast++;
        }
      }

      if (animated) {
        const turns = batch.filter((e) => e.k === 'turn').length;
        const cap = Math.min(CATCH_UP_MS, BATCH_MS * Math.max(1, turns) + (g.winner != null ? BATCH_MS : 0));
        try {
          await capped(Promise.resolve().then(() => hooks.animate(batch, g)), cap);
        } catch (e) {
          console.error(e);
        }
      } else if (all.length) {
        // an old attack must never replay later
        takeDeferred();
        const rock = takeRock();
        if (rock) {
          try {
            rock.drop?.();
          } catch {}
        }
      }
      if (lastHitRunning()) {
        try {
          await hooks.lastHitOut();
        } catch (e) {
          console.error(e);
        }
      }

      if ((S.epoch || 0) !== epoch) continue; // the player left meanwhile
      setPhaseShown(null);
      try {
        apply(m, batch);
      } catch (e) {
        console.error(e);
      }
      if (S.session.viewAway && all.length && !inbox.length) {
        S.session.viewAway = false;
        hooks.glideHome();
      }
    }
  } finally {
    pumping = false;
    if (lockRanOut && S.sent !== false) unlock();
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

/** Makes state `m` current; `fresh` are its new log entries. */
export function apply(m, fresh = []) {
  S.msg = m;
  hooks.syncStatus();
  const g = m.game ?? null;
  if (S.sent !== false && (!g || g.logTotal > S.sent)) release();
  if (!g) {
    S.seen = null;
    hooks.render();
    return;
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
    return;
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
  hooks.effects(fresh, g);
  if (opening) {
    const mine = g.turn === g.me;
    turnBanner(mine ? t('yourTurn') : t('turnOf', shownName(g.turn)), mine);
  }
}

