// What the stand-in's sockets (rooms, matchmaking, friends) share: the log of
// received frames that the control API reads, kept within bounds, the one
// frame limit, and the reading of a text frame into a message.

// The log keeps the newest frames within both bounds: far more than any test
// reads, far less than a flood could fill.
export const LOG_FRAMES = 20000;
export const LOG_CHARS = 16 * 1024 * 1024;

/** @typedef {Pick<import('./context.js').StandInCtx, 'log' | 'logBase' | 'logChars'>} FrameLog */

/**
 * Adds a received frame to `ctx.log`, dropping the oldest tenth when a bound is passed.
 * @param {FrameLog} ctx
 * @param {import('./context.js').FrameEntry} entry
 */
export function recordFrame(ctx, entry) {
  ctx.log.push(entry);
  ctx.logChars = (ctx.logChars ?? 0) + (entry.text?.length ?? 0);
  if (ctx.log.length <= LOG_FRAMES && ctx.logChars <= LOG_CHARS) return;
  // drop a tenth at once, so a full log is not shifted on every frame
  let n = 0;
  while (n < ctx.log.length - 1 && (ctx.log.length - n > LOG_FRAMES * 0.9 || ctx.logChars > LOG_CHARS * 0.9)) {
    ctx.logChars -= ctx.log[n].text?.length ?? 0;
    n++;
  }
  ctx.log.splice(0, n);
  ctx.logBase = (ctx.logBase ?? 0) + n;
}

/**
 * Empties the log (the stand-in's reset).
 * @param {FrameLog} ctx
 */
export function clearFrames(ctx) {
  ctx.log.length = 0;
  ctx.logBase = 0;
  ctx.logChars = 0;
}

/**
 * Logs a frame received on socket `conn` of `room` and reads it: the message
 * object, or null for a binary frame, a silent line, text that is not JSON or
 * JSON that is not an object.
 * @param {FrameLog & Pick<import('./context.js').StandInCtx, 'silent' | 'pongs'>} ctx
 */
export function readFrame(ctx, room, conn, data, isBinary, at = Date.now()) {
  const text = isBinary ? null : data.toString('utf8');
  recordFrame(ctx, { room, conn, at, text });
  if ((ctx.silent && !ctx.pongs) || text == null) return null;
  let m;
  try {
    m = JSON.parse(text);
  } catch {
    return null;
  }
  // a silent line that still answers pings reads nothing else
  return m && typeof m === 'object' && (!ctx.silent || m.t === 'ping') ? m : null;
}

// A client pings every few seconds and sends a move or a request only after
// the last one's answer: 100 frames in a second is a flood, never a player.
export const FRAMES_PER_SECOND = 100;
export const FLOOD_CLOSE = 1008; // policy violation
const FLOOD_GRACE_MS = 1000; // a flooder that ignores the close is cut off after this

/**
 * True once socket `conn` (its `ws`) has sent more than the limit this second:
 * the first time, `tell` may say so, then the socket is closed, and cut off if
 * it keeps writing. Every later frame of that socket is refused at once.
 * @param {{ws: any, windowAt?: number, frames?: number, flooded?: boolean}} conn
 * @param {number} now
 * @param {() => void} [tell]
 */
export function flooding(conn, now, tell) {
  if (conn.flooded) return true;
  if (!(now - (conn.windowAt ?? 0) < 1000)) {
    conn.windowAt = now;
    conn.frames = 0;
  }
  conn.frames = (conn.frames ?? 0) + 1;
  if (conn.frames <= FRAMES_PER_SECOND) return false;
  conn.flooded = true;
  try {
    tell?.();
    conn.ws.close(FLOOD_CLOSE, 'too many messages');
  } catch {}
  setTimeout(() => conn.ws.terminate(), FLOOD_GRACE_MS).unref?.();
  return true;
}
