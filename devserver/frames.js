// What the stand-in's sockets (rooms, matchmaking, friends) share: the log of
// received frames that the control API reads, kept within bounds, and the
// reading of a text frame into a message.

// The log keeps the newest frames within both bounds: far more than any test
// reads, far less than a flood could fill.
export const LOG_FRAMES = 20000;
export const LOG_CHARS = 16 * 1024 * 1024;

/** Adds a received frame to `ctx.log`, dropping the oldest tenth when a bound is passed. */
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

/** Empties the log (the stand-in's reset). */
export function clearFrames(ctx) {
  ctx.log.length = 0;
  ctx.logBase = 0;
  ctx.logChars = 0;
}

/**
 * Logs a frame received on socket `conn` of `room` and reads it: the message
 * object, or null for a binary frame, a silent line, text that is not JSON or
 * JSON that is not an object.
 */
export function readFrame(ctx, room, conn, data, isBinary, at = Date.now()) {
  const text = isBinary ? null : data.toString('utf8');
  recordFrame(ctx, { room, conn, at, text });
  if (ctx.silent || text == null) return null;
  let m;
  try {
    m = JSON.parse(text);
  } catch {
    return null;
  }
  return m && typeof m === 'object' ? m : null;
}
