// The local stand-in for the game server and the web host, on loopback.
import http from 'node:http';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serveStatic } from './static.js';
import { serveApi } from './api.js';
import { serveControl } from './control.js';
import { clearFrames } from './frames.js';
import { createRooms } from './rooms.js';
import { createQueue } from './queue.js';
import { createSignIn, listenSignIn } from './signin.js';
import { createAccounts, DESKTOP_ORIGINS } from './accounts.js';
import { createSocial } from './social.js';
import { createUpdates } from './update.js';

const HERE = path.dirname(fileURLToPath(import.meta.url));
export const PUBLIC_DIR = path.resolve(HERE, '..', 'public');

/** @type {import('./context.js').StandInConfig} */
const DEFAULTS = {
  anonKey: 'stand-in-public-key', // the sign-in service's public key: not a secret
  minApp: null, // sockets with an older `app` version are closed with 4000
  turnMs: 60000, // a turn's time; an unanswered turn is ended
  answerMs: 15000, // an answer's time; an unanswered prompt gets the bot's answer
  snipeMs: 5000, // a Snipe holder's chance to cancel
  botMs: 900, // how long a bot (or a bot playing for a player who left) thinks
  backMs: 30000, // how long a dropped player's seat waits before a bot steps in
  claimMs: 10000, // how long a matched seat waits for its player's first socket before a bot steps in
  queueFillMs: 20000, // from the first player in a matchmaking pool until bots fill the empty seats
  voteMs: 15000, // a matched room's deck vote
  downloads: 0, // the installer's download count that /downloads.json answers (null leaves `n` out)
  downloadsStatus: 200, // its status; another one answers an error
  testerCode: 'stand-in-tester', // the one tester code /tester/<code> accepts
  inviteMs: 60000, // how long a party or room invite lasts
  startHp: null, // a lower starting HP for every player (tests that play whole games)
  redeemWindowMs: 10000, // coupon tries are counted over this window (5 at most)
};

/**
 * Starts the stand-in on 127.0.0.1. `port` 0 picks a free one.
 * @returns {Promise<{port:number, url:string, ctx:import('./context.js').StandInCtx, signinUrl:string, close:() => Promise<void>}>}
 */
export async function startStandIn({
  port = 0,
  root = PUBLIC_DIR,
  config = {},
  signinPort = 0,
  updatePayload = null, // the desktop build offered for update (a Buffer), or
  updatePayloadFile = null, // a file holding it; else a small script
  updateKeyFile = null, // where the update key's public key file is written
} = {}) {
  const held = [];
  // every field is here from the start (the services are set just below, before
  // anything runs), and sealed then: no file adds one of its own later
  /** @type {import('./context.js').StandInCtx} */
  const ctx = {
    root: path.resolve(root),
    config: { ...DEFAULTS, ...config },
    notice: { updateAt: null },
    codeTag: 0,
    base: '',
    authUrl: () => ctx.base,
    log: [],
    logBase: 0,
    logChars: 0,
    silent: false,
    pongs: false,
    hold: false,
    refuse: false,
    failNext: new Set(),
    loseNext: new Set(), // calls done whose answer is then lost
    headerRules: null,
    noTagCache: false,
    rooms: null,
    queue: null,
    signin: null,
    accounts: null,
    social: null,
    update: null,
    takeLoss(p) {
      return ctx.loseNext.delete(p);
    },
    takeFailure(p) {
      return ctx.failNext.delete(p);
    },
    setHold(on) {
      ctx.hold = on;
      if (!on) for (const args of held.splice(0)) upgrade(...args);
    },
    reset() {
      ctx.rooms.reset();
      ctx.queue.reset();
      ctx.social.reset();
      clearFrames(ctx);
      ctx.notice.updateAt = null;
      ctx.silent = false;
      ctx.pongs = false;
      ctx.refuse = false;
      ctx.failNext.clear();
      ctx.loseNext.clear();
      ctx.config = { ...DEFAULTS, ...config };
      ctx.setHold(false);
      ctx.signin.reset();
      ctx.accounts.reset();
      ctx.update.reset();
    },
  };
  ctx.rooms = createRooms(ctx);
  ctx.queue = createQueue(ctx, { matched: (code, spec) => ctx.rooms.matched(code, spec) });
  // The sign-in service listens on a port of its own: the page reaches it across origins.
  ctx.signin = createSignIn({ key: () => ctx.config.anonKey, isPageOrigin: (o) => isPageOrigin(ctx, o) });
  ctx.accounts = createAccounts(ctx);
  ctx.social = createSocial(ctx);
  // the desktop program's update manifest and build, signed with a key made now
  ctx.update = createUpdates(ctx, { payload: updatePayload ?? (updatePayloadFile ? await readFile(updatePayloadFile) : null) });
  if (updateKeyFile) await writeFile(updateKeyFile, ctx.update.publicKeyFile);
  Object.seal(ctx);

  function upgrade(req, socket, head) {
    if (socket.destroyed) return;
    let url;
    try {
      url = new URL(req.url, 'http://host');
    } catch {
      socket.destroy();
      return;
    }
    if (ctx.refuse) {
      socket.end('HTTP/1.1 503 Service Unavailable\r\n\r\n');
      return;
    }
    if (ctx.hold) {
      held.push([req, socket, head]);
      return;
    }
    try {
      if (!ctx.rooms.upgrade(req, socket, head, url) && !ctx.queue.upgrade(req, socket, head, url) && !ctx.social.upgrade(req, socket, head, url)) {
        socket.end('HTTP/1.1 404 Not Found\r\n\r\n');
      }
    } catch (e) {
      // an upgrade a handler chokes on is that caller's fault: it must not stop every room
      console.error('upgrade', req.url, e);
      if (!socket.destroyed) socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
    }
  }

  const server = http.createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://host');
      if (url.pathname.startsWith('/__ctl/auth/')) return await ctx.signin.serveControl(req, res, url);
      if (url.pathname.startsWith('/__ctl/accounts/')) return await ctx.accounts.serveControl(req, res, url);
      if (url.pathname.startsWith('/__ctl/')) return await serveControl(ctx, req, res, url);
      if (await ctx.accounts.serve(req, res, url)) return;
      if (ctx.update.serve(req, res, url)) return;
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
    server.listen(port, '127.0.0.1', () => resolve(undefined));
  });
  const actual = /** @type {import('node:net').AddressInfo} */ (server.address()).port;
  ctx.base = `http://127.0.0.1:${actual}`;
  const signin = await listenSignIn(ctx.signin, signinPort);
  ctx.authUrl = () => signin.url;
  return {
    port: actual,
    url: ctx.base + '/',
    ctx,
    signinUrl: signin.url,
    close: () =>
      new Promise((resolve) => {
        signin.close();
        ctx.rooms.close();
        ctx.queue.close();
        ctx.social.close();
        ctx.update.close();
        for (const [, socket] of held.splice(0)) socket.destroy();
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

// The page origins the sign-in service takes calls from and sends players
// back to: this stand-in's own port under a loopback name, and the desktop build.
function isPageOrigin(ctx, origin) {
  if (DESKTOP_ORIGINS.includes(origin)) return true;
  try {
    const u = new URL(origin);
    const loopback = u.hostname === '127.0.0.1' || u.hostname === 'localhost' || u.hostname.endsWith('.localhost');
    return u.protocol === 'http:' && loopback && u.origin === origin && u.port === new URL(ctx.base).port;
  } catch {
    return false;
  }
}
