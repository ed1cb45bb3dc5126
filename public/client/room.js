// The room socket: greeting on every open, heartbeat and round trip, the
// watchdog for lines that die silently, and redials. The reconnecting pill
// is drawn from S.down and S.room by its own drawing function (render.js).
import { S, preloadArt, tabStore, ROOM_RE } from './core.js';
import { sendTo } from './protocol.js';
import { dial, pingEvery, backoff } from './socket.js';
import { hooks } from './hooks.js';
import { onMessage, unlock, refresh, lineBack, catchUp } from './moves.js';
import { loginToken } from './auth.js';

export const PING_MS = 3000;
export const WATCH_MS = 2000;
export const SILENT_MS = 9000; // an open socket silent longer than this is dead
export const DIAL_MS = 8000; // a socket still connecting after this is dead
export const VISIBLE_MS = 5000; // silence after which a tab coming back redials

const OPEN = 1;
const CONNECTING = 0;

/** Delay before the n-th redial in a row: 800, 1600, 3200, then 5000 ms. */
export function redialDelay(n) {
  return backoff(n, 400);
}

const isRoomSocket = (ws) => S.ws === ws;

/** The room the page is in, or null. A visit begins in session.js's enterRoom. */
export function setRoom(code) {
  S.room = code;
}

/** A socket-like object that stands in for the room's socket (the tutorial's lesson game). */
export function useSocket(socket) {
  S.ws = socket;
}

export function connect() {
  preloadArt();
  clearTimeout(S.retry);
  S.retry = null;
  // the code goes into the socket's path: only a well-formed one is dialled
  if (typeof S.room !== 'string' || !ROOM_RE.test(S.room)) return null;
  const ws = dial('/ws/' + S.room, {
    current: isRoomSocket,
    // a socket replaced while it was still dialling must not greet, ping or stop the new one's pings
    stale: (ws) => ws.close(),
    open: (ws) => {
      const back = S.down;
      if (back) {
        reloadIfNewCode();
        // what the server sends first is what happened meanwhile: it applies at once
        lineBack();
      }
      S.down = false;
      showReconnecting();
      S.tries = 0;
      // A move in flight when the line went is not replayed: the first state says what became of it.
      if (S.sent !== false) unlock();
      // the greyed table comes back with the pill's going, not with the next state
      else if (back) refresh();
      sendTo(ws, { t: 'hello', token: S.token, name: S.name, solo: Boolean(S.solo) });
      clearInterval(S.pinger);
      S.pinger = pingEvery(ws, PING_MS, isRoomSocket, () => ({ t: 'ping', at: Date.now(), rtt: Math.round(S.rtt ?? 0) }));
      Promise.resolve()
        .then(() => loginToken())
        .then((token) => {
          if (token) sendTo(ws, { t: 'auth', token });
        })
        .catch(() => {});
    },
    heard: () => {
      S.heard = Date.now();
    },
    // a late message of an old socket still counts, but does not feed the watchdog
    message: (m) => onMessage(m),
    lost: () => {
      if (S.room) connectionLost();
    },
  });
  S.ws = ws;
  S.heard = Date.now();
  return ws;
}

export function connectionLost() {
  const old = S.ws;
  S.ws = null;
  try {
    old?.close();
  } catch {}
  if (!S.room || S.tut) return;
  S.down = true;
  hooks.render();
  showReconnecting();
  clearTimeout(S.retry);
  S.tries = (S.tries || 0) + 1;
  S.retry = setTimeout(() => {
    S.retry = null;
    if (S.room && !S.ws) connect();
  }, redialDelay(S.tries));
}

/** Leaving a room: nothing here acts again until the next connect. */
export function closeRoom() {
  clearTimeout(S.retry);
  S.retry = null;
  S.down = false;
  showReconnecting();
  const old = S.ws;
  S.room = null;
  S.ws = null;
  clearInterval(S.pinger);
  try {
    old?.close();
  } catch {}
}

/** The pill follows S.down and S.room. */
export function showReconnecting() {
  hooks.showReconnecting();
}

/** After a reconnect: reload into new client code when it went live meanwhile. */
export async function reloadIfNewCode() {
  try {
    const [then, now] = await Promise.all([hooks.loadedTag(), hooks.codeTag()]);
    // a tag that could not be read (null) leaves the page as it is
    if (!then || !now || then === now) return;
    if (S.updateAt) tabStore.set('updatedFor', S.updateAt);
    globalThis.location.reload();
  } catch {}
}

function watchdog() {
  const ws = S.ws;
  if (!S.room || S.tut || !ws) return;
  const silence = S.heard ? Date.now() - S.heard : 0;
  if ((ws.readyState === OPEN && silence > SILENT_MS) || (ws.readyState === CONNECTING && silence > DIAL_MS)) {
    connectionLost();
  }
}

function redialNow() {
  S.tries = 0;
  connectionLost();
}

let watching = false;

/** The watchdog and the network and visibility listeners, for the life of the page. */
export function startRoomWatch() {
  if (watching) return;
  watching = true;
  setInterval(watchdog, WATCH_MS);
  globalThis.addEventListener('online', () => {
    if (S.room && !S.tut) redialNow();
  });
  globalThis.document?.addEventListener('visibilitychange', () => {
    // a hidden page applies every state at once; one that comes back shows the newest first
    if (S.room && !S.tut) catchUp();
    if (document.visibilityState !== 'visible') return;
    if (S.room && !S.tut && S.ws && Date.now() - (S.heard || 0) > VISIBLE_MS) redialNow();
  });
}
