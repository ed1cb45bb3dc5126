// The matchmaking search on its own socket: join and re-join with back-off,
// the server's answers, the watchdog and leaving. The title screen draws it;
// the lobby and the party's search start it.
import { S, t, wsUrl, roomCode } from './core.js';
import { hooks } from './hooks.js';
import { sendTo, onFrames, dispatch, CLOSE_UPDATE_REQUIRED } from './protocol.js';
import { enterRoom } from './session.js';
import { guestName } from './api.js';
import { toast, updateBlocked } from './notices.js';

export const QUEUE_PING_MS = 8000;
export const QUEUE_SILENT_MS = 20000;
export const QUEUE_WATCH_MS = 15000;
export const QUEUE_GIVE_UP = 5; // drops in a row after which the search ends

/** Delay before re-joining after the n-th drop in a row (n from 0). */
export function rejoinDelay(n) {
  return Math.min(5000, 500 * 2 ** n);
}

/** Starts (or re-starts) the search; `party` is `{party, size}` when friends queue together. */
export function joinQueue(size, team = null, party = null) {
  guestName();
  const format = team ?? String(size);
  const tries = S.queue?.rejoin ?? 0;
  const ws = new WebSocket(wsUrl('/queue/' + format));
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
  S.ui = {};
  ws.onopen = () => {
    const q = S.queue;
    if (!q || q.ws !== ws) return;
    const join = q.party != null ? { t: 'join', token: S.token, party: q.party, size: q.partySize } : { t: 'join', token: S.token };
    sendTo(ws, join);
    clearInterval(S.queuePing);
    const timer = setInterval(() => {
      if (S.queue?.ws === ws && ws.readyState === 1) sendTo(ws, { t: 'ping' });
      else clearInterval(timer);
    }, QUEUE_PING_MS);
    S.queuePing = timer;
  };
  ws.onmessage = onFrames((m) => {
    if (S.queue?.ws !== ws) return;
    S.queue.heard = Date.now();
    S.queue.tries = 0;
    dispatch(ON_QUEUE, m);
  });
  ws.onclose = (ev) => {
    if (ev.code === CLOSE_UPDATE_REQUIRED) {
      hooks.updateForced();
      return;
    }
    const q = S.queue;
    if (!q || q.ws !== ws) return;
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
  };
  hooks.render();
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
