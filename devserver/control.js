// The loopback control API that tests script the stand-in with. Only
// loopback callers naming a loopback host get in, and every call but the
// blank page carries the control header; everything answers JSON.
import { isLoopback, isLoopbackHost, serveOps } from './http.js';

const BLANK = '<!doctype html><html><head><meta charset="utf-8"><title>blank</title></head><body></body></html>';

/** @param {import('./context.js').StandInCtx} ctx */
export function serveControl(ctx, req, res, url) {
  const name = url.pathname.slice('/__ctl/'.length);
  // a navigation cannot send the header; the page holds nothing
  if (name === 'blank' && isLoopback(req) && isLoopbackHost(req)) {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
    res.end(BLANK);
    return;
  }
  return serveOps(req, res, OPS, name, (op, body) => op(ctx, body, Object.fromEntries(url.searchParams)));
}

/** @type {Record<string, (ctx: import('./context.js').StandInCtx, b: any, q: Record<string, string>) => unknown>} */
const OPS = {
  // the frames the room sockets received, oldest first: {room, conn, at, text};
  // `since` and `next` count every frame since the last reset, also those the
  // ring has dropped (`dropped` of them)
  log: (ctx, b, q) => {
    const base = ctx.logBase ?? 0;
    const since = Number(q.since) || 0;
    const frames = ctx.log.filter((f, i) => base + i >= since && (!q.room || f.room === q.room));
    return { frames, next: base + ctx.log.length, dropped: base };
  },
  // a frame pushed to every socket of a room: `frame` is sent as raw text, `msg` as JSON
  push: (ctx, b) => {
    const text = typeof b.frame === 'string' ? b.frame : JSON.stringify(b.msg);
    return { sent: ctx.rooms.pushRaw(b.room, text) };
  },
  // the room sockets stop answering and sending (the line looks dead); with
  // `pongs` they still answer pings, so only the game's own states stop and a
  // test that pushes its own is not redialled by the page's watchdog
  silent: (ctx, b) => {
    ctx.silent = Boolean(b.on);
    ctx.pongs = Boolean(b.on && b.pongs);
  },
  // new socket handshakes are held (the socket stays connecting) until released
  hold: (ctx, b) => {
    ctx.setHold(Boolean(b.on));
  },
  // new socket handshakes are refused (every dial fails at once)
  refuse: (ctx, b) => {
    ctx.refuse = Boolean(b.on);
  },
  close: (ctx, b) => ({ closed: ctx.rooms.closeAll(b.room, Number(b.code) || 1000, String(b.reason || '')) }),
  conns: (ctx, b, q) => ({ conns: ctx.rooms.conns(q.room) }),
  room: (ctx, b, q) => ctx.rooms.describe(q.code),
  notice: (ctx, b) => {
    ctx.notice.updateAt = typeof b.updateAt === 'number' ? b.updateAt : null;
    ctx.queue.noticeChanged(); // a running notice pauses matchmaking
  },
  // ends the searches of a queue format (every format without one) with `queueError` or `paused`;
  // with `msg`, sends that message to the format's queue sockets instead
  queue: (ctx, b) => {
    const format = typeof b.format === 'string' ? b.format : null;
    if (b.msg && typeof b.msg === 'object') return { sent: ctx.queue.push(format, b.msg) };
    return { sent: ctx.queue.end(format, b.t === 'paused' ? 'paused' : 'queueError') };
  },
  // the matchmaking pools: who waits in each format and when bots fill
  pools: (ctx) => ({ pools: ctx.queue.pools() }),
  // the friends service: puppet players and what they do (see social.js)
  social: (ctx, b) => ctx.social.control(String(b.op), b),
  tag: (ctx) => {
    ctx.codeTag += 1;
    return { tag: ctx.codeTag };
  },
  // the desktop update on offer: version, tampered build, stalled download (see update.js)
  update: (ctx, b) => ctx.update.control(b),
  fail: (ctx, b) => {
    ctx.failNext.add(String(b.path));
  },
  // the next call to `path` is done, but its answer is an error (the answer was lost)
  lose: (ctx, b) => {
    ctx.loseNext.add(String(b.path));
  },
  config: (ctx, b) => {
    for (const k of Object.keys(b)) {
      if (Object.hasOwn(ctx.config, k)) ctx.config[k] = b[k];
    }
    return { config: ctx.config };
  },
  reset: (ctx) => ctx.reset(),
};
