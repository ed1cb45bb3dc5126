// The matchmaking search on its own socket: join and re-join with back-off,
// the server's answers, the watchdog and leaving. The title screen draws it;
// the lobby and the party's search start it.
import { S, t, roomCode } from './core.js';
import { clearView } from './view.js';
import { hooks } from './hooks.js';
import { sendTo, dispatch } from './protocol.js';
import { dial, pingEvery, backoff } from './socket.js';
import { enterRoom } from './session.js';
import { guestName } from './api.js';
import { toast, updateBlocked } from './notices.js';

export const QUEUE_PING_MS = 8000;
export const QUEUE_SILENT_MS = 20000;
export const QUEUE_WATCH_MS = 15000;
export const QUEUE_GIVE_UP = 5; // drops in a row after which the search ends

/** Delay before re-joining after the n-th drop in a row (n from 0). */
export function rejoinDelay(n) {
  return backoff(n, 500);
}

const isQueueSocket = (ws) => S.queue?.ws === ws;

/** Starts (or re-starts) the search; `party` is `{party, size}` when friends queue together. */
export function joinQueue(size, team = null, party = null) {
  guestName();
  const format = team ?? String(size);
  const tries = S.queue?.rejoin ?? 0;
  const ws = dial('/queue/' + format, {
    current: isQueueSocket,
    open: (ws) => {
      const q = S.queue;
      const join = q.party != null ? { t: 'join', token: S.token, party: q.party, size: q.partySize } : { t: 'join', token: S.token };
      sendTo(ws, join);
      clearInterval(S.queuePing);
      S.queuePing = pingEvery(ws, QUEUE_PING_MS, isQueueSocket, () => ({ t: 'ping' }));
    },
    heard: () => {
      S.queue.heard = Date.now();
      S.queue.tries = 0;
    },
    message: (m, ws) => {
      if (isQueueSocket(ws)) dispatch(ON_QUEUE, m);
    },
    lost: () => lostQueue(S.queue),
  });
  S.queue = {
    size: Number(size),
    team: team ?? null,
    ws,
    party: party?.party ?? null,
    partySize: party?.size ?? 1,
    heard: Date.now(),
    tries,
    rejoin: 0,
  };
  clearView();
  hooks.render();
}

/** The search's socket went: joined again after a growing delay, or given up after too many drops in a row. */
function lostQueue(q) {
  if (q.tries >= QUEUE_GIVE_UP) {
    leaveQueue();
    toast(t('queueFailed'));
    hooks.render();
    return;
  }
  const n = q.tries;
  q.ws = null;
  q.tries = n + 1;
  q.rejoin = n + 1;
  setTimeout(() => {
    if (S.queue === q && !q.ws && !S.room) joinQueue(q.size, q.team, q.party != null ? { party: q.party, size: q.partySize } : null);
  }, rejoinDelay(n));
}

// The server's messages on the matchmaking socket.
const ON_QUEUE = {
  queue(m) {
    const q = S.queue;
    for (const k of Object.keys(m)) {
      if (k !== 't' && k !== 'ws' && k !== '__proto__') q[k] = m[k];
    }
    hooks.render();
  },
  queueError() {
    leaveQueue();
    toast(t('queueFailed'));
    hooks.render();
  },
  paused() {
    leaveQueue();
    updateBlocked();
    hooks.render();
  },
  matched(m) {
    const room = roomCode(m.room);
    leaveQueue();
    // a malformed code ends the search like a refusal
    if (!room) {
      toast(t('queueFailed'));
      hooks.render();
      return;
    }
    enterRoom(room);
  },
};

/** Forgets the search first (so its close is ignored), then closes its socket. */
export function leaveQueue() {
  const q = S.queue;
  S.queue = null;
  clearInterval(S.queuePing);
  S.queuePing = null;
  try {
    q?.ws?.close();
  } catch {}
}

/** The watchdog: a search socket silent for more than 20 s is closed; its close re-joins. */
export function checkQueue(now = Date.now()) {
  const q = S.queue;
  const ws = q?.ws;
  if (!ws || ws.readyState > 1) return;
  if (now - q.heard > QUEUE_SILENT_MS) ws.close();
}

let watching = false;

/** The watchdog's tick, for the life of the page (app.js). */
export function startQueueWatch() {
  if (watching) return;
  watching = true;
  setInterval(() => checkQueue(), QUEUE_WATCH_MS);
}
