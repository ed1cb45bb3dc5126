// A small socket client for the stand-in's tests.
import WebSocket from 'ws';

export function openSocket(port, p) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}${p}`);
  const inbox = [];
  const waiters = [];
  ws.on('message', (d) => {
    let m = JSON.parse(d.toString());
    if (m.t === 'state') c.last = m;
    if (m.t === 'social') {
      // the friends socket sends what changed: merged as the page merges it
      // (a missing room-invite list means none); `raw` keeps what came
      c.raw.push(m);
      m = c.social = { ...c.social, ...m, roomInvites: m.roomInvites ?? [] };
    }
    inbox.push(m);
    for (const w of waiters.splice(0)) w();
  });
  const closed = new Promise((resolve) => ws.on('close', (code) => resolve(code)));
  const c = {
    last: null, // the newest state
    social: null, // the friends snapshot so far
    raw: [], // the friends socket's messages as they came
    ws,
    inbox,
    closed,
    opened: new Promise((resolve, reject) => (ws.on('open', resolve), ws.on('error', reject))),
    send: (m) => ws.send(typeof m === 'string' ? m : JSON.stringify(m)),
    /**
     * The next message of type `t` matching `test`; older ones of that type are dropped.
     * @param {string} t
     * @param {number} [ms]
     * @param {(m: any) => boolean} [test]
     */
    async next(t, ms = 3000, test = () => true) {
      const end = Date.now() + ms;
      for (;;) {
        const i = inbox.findIndex((m) => m.t === t && test(m));
        if (i >= 0) {
          const m = inbox[i];
          for (let j = i; j >= 0; j--) if (inbox[j].t === t) inbox.splice(j, 1);
          return m;
        }
        if (Date.now() > end) throw new Error(`no ${t} within ${ms} ms`);
        await new Promise((r) => (waiters.push(r), setTimeout(r, 50)));
      }
    },
    /** The newest state once nothing more arrives for a moment. */
    async settle(quiet = 150) {
      let n = -1;
      while (n !== inbox.length) {
        n = inbox.length;
        await new Promise((r) => setTimeout(r, quiet));
      }
      const states = inbox.filter((m) => m.t === 'state');
      inbox.length = 0;
      return states[states.length - 1];
    },
    close: () => ws.close(),
  };
  return c;
}

/** Opens a room socket, says hello and returns the client with its first state. */
export async function join(port, room, token, name = token, extra = '') {
  const c = openSocket(port, `/ws/${room}${extra}`);
  await c.opened;
  c.send({ t: 'hello', token, name, solo: room.length === 8 });
  c.first = await c.next('state');
  return c;
}

/** Signs a user in through the stand-in's sign-in service; the access token. */
export async function accessToken(s, email = 'pat@test') {
  const { createHash, randomBytes } = await import('node:crypto');
  const base = s.ctx.base;
  const post = (url, body, headers = {}) => fetch(url, { method: 'POST', headers, body: JSON.stringify(body) });
  await post(`${base}/__ctl/auth/user`, { email }, { 'x-tarn-control': '1' });
  const verifier = randomBytes(32).toString('base64url');
  const challenge = createHash('sha256').update(verifier).digest('base64url');
  const r = await fetch(
    `${s.signinUrl}/auth/v1/authorize?provider=google&code_challenge=${challenge}&code_challenge_method=s256&redirect_to=${encodeURIComponent(base + '/')}`,
    { redirect: 'manual' },
  );
  const code = new URL(r.headers.get('location')).searchParams.get('code');
  const t = await post(
    `${s.signinUrl}/auth/v1/token?grant_type=pkce`,
    { auth_code: code, code_verifier: verifier },
    { apikey: s.ctx.config.anonKey, 'content-type': 'application/json' },
  );
  const access = (await t.json()).access_token;
  await fetch(`${base}/api/me`, { headers: { authorization: 'Bearer ' + access } });
  return access;
}

export { eventually } from '../wait.js';
