// The lifecycle the client's three sockets share (room, matchmaking,
// friends): dialling with the desktop build's version, the stale guard (a
// socket that is no longer its connection's current one is heard no more,
// pings no more and redials nothing), the time last heard, the ping timer,
// the 4000 close that starts the forced update and is never redialled, and
// the growing redial delay. Each connection keeps its own messages, its own
// limits and what it does when its line goes.
import { wsUrl } from './core.js';
import { hooks } from './hooks.js';
import { sendTo, onFrames, CLOSE_UPDATE_REQUIRED } from './protocol.js';

const OPEN = 1;

/** The delay before the n-th redial in a row: `base` × 2ⁿ ms, never above `cap`. */
export function backoff(n, base, cap = 5000) {
  return Math.min(cap, base * 2 ** n);
}

/**
 * Dials `path` and wires the socket's events through `how`:
 * - `current(ws)`: whether `ws` is still its connection's socket; an open or
 *   a close of any other is dropped (`stale(ws)` runs for an open that came
 *   too late), and only the current one is heard;
 * - `heard(ws)`: a message came on the current socket (before `message`);
 * - `message(m, ws)`: every parsed message, the connection decides what a
 *   stale socket's message still counts for;
 * - `open(ws)`, `lost(ev, ws)`: the current socket opened, or closed with any
 *   code but 4000.
 * @param {string} path
 * @param {{current: (ws: WebSocket) => boolean, stale?: (ws: WebSocket) => void, heard?: (ws: WebSocket) => void,
 *   open?: (ws: WebSocket) => void, message: (m: any, ws: WebSocket) => void, lost?: (ev: CloseEvent, ws: WebSocket) => void}} how
 */
export function dial(path, how) {
  const ws = new WebSocket(wsUrl(path));
  ws.onopen = () => {
    if (!how.current(ws)) how.stale?.(ws);
    else how.open?.(ws);
  };
  ws.onmessage = onFrames((m) => {
    if (how.current(ws)) how.heard?.(ws);
    how.message(m, ws);
  });
  ws.onclose = (ev) => {
    // the server refuses this build: the forced update starts, and nothing redials
    if (ev.code === CLOSE_UPDATE_REQUIRED) {
      hooks.updateForced();
      return;
    }
    if (how.current(ws)) how.lost?.(ev, ws);
  };
  return ws;
}

/** Sends `frame()` on `ws` every `ms` while it is current and open; then the timer stops itself. */
export function pingEvery(ws, ms, current, frame) {
  const timer = setInterval(() => {
    if (current(ws) && ws.readyState === OPEN) sendTo(ws, frame());
    else clearInterval(timer);
  }, ms);
  return timer;
}
