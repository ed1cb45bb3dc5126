// The stand-in for the hosted sign-in service, on a port of its own so the
// page reaches it across origins as it does the real one. It approves every
// sign-in at once (no identity provider), hands out single-use codes bound
// to the PKCE challenge, and rotates refresh tokens on every use.
import http from 'node:http';
import { createHash, randomBytes, randomUUID, timingSafeEqual } from 'node:crypto';
import { sendJson, readBody, parseObject, serveOps } from './http.js';

const PROVIDERS = ['google', 'discord'];
const CODE_MS = 5 * 60 * 1000;
const CHALLENGE_RE = /^[A-Za-z0-9_-]{43}$/;
const VERIFIER_RE = /^[A-Za-z0-9._~-]{43,128}$/;
/** The desktop program's return address; the only link outside the web origins. */
export const APP_RETURN = 'tarnwick://auth';

const token = (n = 32) => randomBytes(n).toString('base64url');

export function s256(verifier) {
  return createHash('sha256').update(verifier, 'utf8').digest('base64url');
}

function sameText(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && timingSafeEqual(x, y);
}

/**
 * The service's state and its HTTP handler.
 * `isPageOrigin(origin)` says which page origins may call it and be sent back to.
 */
/** @typedef {ReturnType<typeof createSignIn>} SignIn */

export function createSignIn({ key, isPageOrigin, expiresIn = 3600 }) {
  const st = {
    codes: new Map(), // code → {challenge, user, at}
    refresh: new Map(), // refresh token → {user, used}
    access: new Map(), // access token → {user, until}
    users: new Map(), // `${provider}:${email}` → user
    next: null, // {email, provider} approved by the next authorize
    deny: false,
    fails: [], // the next token answers: {status, body, grant}
    expiresIn,
    seen: [], // token requests: {grant, status}
  };

  function userFor(provider, email) {
    const k = `${provider}:${email}`;
    if (!st.users.has(k)) st.users.set(k, { id: randomUUID(), email, provider });
    return st.users.get(k);
  }

  function issue(user) {
    const access = token();
    const refresh = token(24);
    st.access.set(access, { user, until: Date.now() + st.expiresIn * 1000 });
    st.refresh.set(refresh, { user, used: false });
    return {
      access_token: access,
      token_type: 'bearer',
      expires_in: st.expiresIn,
      expires_at: Math.floor(Date.now() / 1000) + st.expiresIn,
      refresh_token: refresh,
      user: { id: user.id, email: user.email, app_metadata: { provider: user.provider } },
    };
  }

  function allowedOrigin(origin) {
    return typeof origin === 'string' && isPageOrigin(origin);
  }

  function allowedReturn(to) {
    if (to === APP_RETURN) return true;
    try {
      const u = new URL(to);
      return (u.protocol === 'http:' || u.protocol === 'https:') && allowedOrigin(u.origin);
    } catch {
      return false;
    }
  }

  function cors(req) {
    const o = req.headers.origin;
    return allowedOrigin(o) ? { 'access-control-allow-origin': o, vary: 'Origin' } : { vary: 'Origin' };
  }

  function authorize(req, res, q) {
    const to = q.get('redirect_to');
    // Never send a code anywhere that is not on the list.
    if (!to || !allowedReturn(to)) return sendJson(res, 400, { error: 'redirect_to is not allowed' });
    const provider = q.get('provider');
    const challenge = q.get('code_challenge');
    const method = (q.get('code_challenge_method') || '').toLowerCase();
    if (!PROVIDERS.includes(provider)) return sendJson(res, 400, { error: 'unsupported provider' });
    if (method !== 's256' || !challenge || !CHALLENGE_RE.test(challenge)) {
      return sendJson(res, 400, { error: 'a code_challenge with method s256 is required' });
    }
    const back = new URL(to);
    if (st.deny) {
      st.deny = false;
      back.searchParams.set('error', 'access_denied');
      back.searchParams.set('error_code', 'provider_refused');
      back.searchParams.set('error_description', 'The player refused the sign-in');
    } else {
      const who = st.next ?? { email: `player@${provider}.test`, provider };
      st.next = null;
      const code = randomUUID();
      st.codes.set(code, { challenge, user: userFor(who.provider ?? provider, who.email), at: Date.now() });
      back.searchParams.set('code', code);
    }
    res.writeHead(302, { location: back.href, 'cache-control': 'no-store' });
    res.end();
  }

  function pkce(body) {
    const code = typeof body.auth_code === 'string' ? body.auth_code : '';
    const verifier = typeof body.code_verifier === 'string' ? body.code_verifier : '';
    const flow = st.codes.get(code);
    st.codes.delete(code); // single use, whatever the outcome
    if (!flow || Date.now() - flow.at > CODE_MS) return [400, { error: 'invalid_grant', error_description: 'code not found or expired' }];
    if (!VERIFIER_RE.test(verifier) || !sameText(s256(verifier), flow.challenge)) {
      return [400, { error: 'invalid_grant', error_description: 'code challenge does not match the verifier' }];
    }
    return [200, issue(flow.user)];
  }

  function rotate(body) {
    const t = typeof body.refresh_token === 'string' ? body.refresh_token : '';
    const entry = st.refresh.get(t);
    if (!entry) return [400, { error: 'invalid_grant', error_description: 'Invalid Refresh Token: Refresh Token Not Found' }];
    if (entry.used) return [400, { error: 'invalid_grant', error_description: 'Invalid Refresh Token: Already Used' }];
    entry.used = true;
    return [200, issue(entry.user)];
  }

  async function tokenRoute(req, res, q) {
    const headers = cors(req);
    const grant = q.get('grant_type');
    const out = (status, body) => {
      st.seen.push({ grant, status });
      sendJson(res, status, body, headers);
    };
    if (!sameText(req.headers.apikey ?? '', key())) return out(401, { message: 'Invalid API key' });
    const body = parseObject(await readBody(req, 16 * 1024).catch(() => ''));
    if (!body) return out(400, { error: 'invalid_request', error_description: 'a JSON body is required' });
    const i = st.fails.findIndex((f) => f.grant == null || f.grant === grant);
    if (i >= 0) {
      const f = st.fails.splice(i, 1)[0];
      if (f.delay) await new Promise((r) => setTimeout(r, f.delay));
      if (f.status === 0) {
        st.seen.push({ grant, status: 0 });
        return req.socket.destroy();
      }
      return out(f.status, f.body ?? { error: 'server_error' });
    }
    if (grant === 'pkce') return out(...pkce(body));
    if (grant === 'refresh_token') return out(...rotate(body));
    return out(400, { error: 'unsupported_grant_type' });
  }

  async function handle(req, res) {
    const url = new URL(req.url, 'http://host');
    if (url.pathname.startsWith('/__ctl/auth/')) return serveControl(req, res, url);
    if (url.pathname === '/auth/v1/authorize' && req.method === 'GET') return authorize(req, res, url.searchParams);
    if (url.pathname === '/auth/v1/token') {
      if (req.method === 'OPTIONS') {
        if (!allowedOrigin(req.headers.origin)) {
          res.writeHead(403, { vary: 'Origin' });
          return res.end();
        }
        res.writeHead(204, {
          ...cors(req),
          'access-control-allow-methods': 'POST',
          'access-control-allow-headers': 'apikey, content-type, authorization, x-client-info',
          'access-control-max-age': '600',
        });
        return res.end();
      }
      if (req.method === 'POST') return tokenRoute(req, res, url.searchParams);
    }
    sendJson(res, 404, { error: 'not found' }, cors(req));
  }

  const OPS = {
    // who the next sign-in approves: {email, provider?}
    user: (b) => {
      st.next = { email: String(b.email), provider: PROVIDERS.includes(b.provider) ? b.provider : null };
    },
    // the next authorize comes back with an error instead of a code
    deny: () => {
      st.deny = true;
    },
    // the next token answer: {status (0 drops the line), body?, grant?, delay?}
    fail: (b) => {
      st.fails.push({
        status: Number(b.status) || 0,
        body: b.body,
        grant: typeof b.grant === 'string' ? b.grant : null,
        delay: Number(b.delay) || 0,
      });
    },
    expires: (b) => {
      st.expiresIn = Number(b.seconds);
    },
    stats: () => ({ token: st.seen.slice() }),
    // every session of a user ends (an account deleted)
    revoke: (b) => ({ revoked: revokeUser(String(b.id)) }),
    reset: () => reset(),
  };

  function serveControl(req, res, url) {
    return serveOps(req, res, OPS, url.pathname.slice('/__ctl/auth/'.length));
  }

  function revokeUser(id) {
    let n = 0;
    for (const m of [st.access, st.refresh]) {
      for (const [k, v] of m) if (v.user.id === id) (m.delete(k), n++);
    }
    return n;
  }

  function reset() {
    st.codes.clear();
    st.refresh.clear();
    st.access.clear();
    st.users.clear();
    st.next = null;
    st.deny = false;
    st.fails.length = 0;
    st.seen.length = 0;
    st.expiresIn = expiresIn;
  }

  return {
    handle,
    serveControl,
    /** The user an access token belongs to while it lives, or null. */
    userOf(access) {
      if (typeof access !== 'string') return null;
      const e = st.access.get(access);
      if (!e) return null;
      if (Date.now() >= e.until) {
        st.access.delete(access);
        return null;
      }
      return e.user;
    },
    revokeUser,
    reset,
  };
}

/** Starts the service on 127.0.0.1 (`port` 0 picks a free one). */
export async function listenSignIn(service, port = 0) {
  const server = http.createServer((req, res) => {
    service.handle(req, res).catch(() => {
      if (!res.headersSent) res.writeHead(500);
      res.end();
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(undefined));
  });
  const actual = /** @type {import('node:net').AddressInfo} */ (server.address()).port;
  return {
    port: actual,
    url: `http://127.0.0.1:${actual}`,
    close: () =>
      new Promise((/** @type {(v?: unknown) => void} */ resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}
