// The local stand-in for the game server and the web host, on loopback.
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveStatic } from './static.js';
import { serveApi } from './api.js';
import { serveControl } from './control.js';
import { createRooms } from './rooms.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const PUBLIC_DIR = path.resolve(HERE, '..', 'public');

const DEFAULTS = {
  anonKey: 'stand-in-public-key', // the sign-in service's public key: not a secret
  minApp: null, // sockets with an older `app` version are closed with 4000
};

/**
 * Starts the stand-in on 127.0.0.1. `port` 0 picks a free one.
 * @returns {Promise<{port:number, url:string, ctx:object, close:() => Promise<void>}>}
 */
export async function startStandIn({ port = 0, root = PUBLIC_DIR, config = {} } = {}) {
  const held = [];
  const ctx = {
    root: path.resolve(root),
    config: { ...DEFAULTS, ...config },
    notice: { updateAt: null },
    codeTag: 0,
    log: [],
    silent: false,
    hold: false,
    failNext: new Set(),
    base: '',
    authUrl: () => ctx.base,
    takeFailure(p) {
      return ctx.failNext.delete(p);
    },
    setHold(on) {
      ctx.hold = on;
      if (!on) for (const args of held.splice(0)) upgrade(...args);
    },
    reset() {
      ctx.rooms.reset();
      ctx.log.length = 0;
      ctx.notice.updateAt = null;
      ctx.silent = false;
      ctx.failNext.clear();
      ctx.config = { ...DEFAULTS, ...config };
      ctx.setHold(false);
    },
  };
  ctx.rooms = createRooms(ctx);

  function upgrade(req, socket, head) {
    if (socket.destroyed) return;
    let url;
    try {
      url = new URL(req.url, 'http://host');
    } catch {
      socket.destroy();
      return;
    }
    if (ctx.hold) {
      held.push([req, socket, head]);
      return;
    }
    if (!ctx.rooms.upgrade(req, socket, head, url)) socket.end('HTTP/1.1 404 Not Found\r\n\r\n');
  }

  const server = http.createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://host');
      if (url.pathname.startsWith('/__ctl/')) return await serveControl(ctx, req, res, url);
      if (await serveApi(ctx, req, res, url.pathname)) return;
      await serveStatic(ctx, req, res);
    } catch {
      if (!res.headersSent) res.writeHead(500);
      res.end();
    }
  });
  server.on('upgrade', upgrade);
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  const actual = server.address().port;
  ctx.base = `http://127.0.0.1:${actual}`;
  return {
    port: actual,
    url: ctx.base + '/',
    ctx,
    close: () =>
      new Promise((resolve) => {
        ctx.rooms.close();
        for (const [, socket] of held.splice(0)) socket.destroy();
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
