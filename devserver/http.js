// Small helpers shared by the stand-in's HTTP routes.

export function sendJson(res, status, body, headers = {}) {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'content-type': 'application/json; charset=utf-8',
    'cache-control': 'no-store',
    'content-length': Buffer.byteLength(text),
    ...headers,
  });
  res.end(text);
}

/** Reads a request body as text, refusing anything larger than `limit` bytes. */
export function readBody(req, limit = 64 * 1024) {
  return new Promise((resolve, reject) => {
    const parts = [];
    let size = 0;
    req.on('data', (b) => {
      size += b.length;
      if (size > limit) {
        reject(new Error('too large'));
        req.destroy();
      } else parts.push(b);
    });
    req.on('end', () => resolve(Buffer.concat(parts).toString('utf8')));
    req.on('error', reject);
  });
}

/** JSON text → a plain object, or null. */
export function parseObject(text) {
  try {
    const v = JSON.parse(text);
    return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
  } catch {
    return null;
  }
}

export function isLoopback(req) {
  const a = req.socket.remoteAddress || '';
  return a === '127.0.0.1' || a === '::1' || a === '::ffff:127.0.0.1';
}

// A `Host` that names this machine. Any web page passes the socket check
// above; one that rebinds its own domain to 127.0.0.1 still sends that domain.
// `*.localhost` is always loopback in browsers, so it cannot be rebound.
const LOOPBACK_HOST = /^(?:127\.0\.0\.1|\[::1\]|localhost|(?:[a-z0-9-]+\.)+localhost)(?::\d{1,5})?$/i;

export function isLoopbackHost(req) {
  return LOOPBACK_HOST.test(String(req.headers?.host ?? ''));
}

// Every control call carries this header. A page can add it only after a CORS
// preflight, which the stand-in never grants.
export const CONTROL_HEADER = 'x-tarn-control';

/**
 * Runs control op `name` of `ops` for a loopback caller naming a loopback
 * host and sending the control header, a POST body being a JSON object; what
 * the op returns (or `{ok: true}`) is the answer, what it throws a 400.
 */
export async function serveOps(req, res, ops, name, run = (op, body) => op(body)) {
  if (!isLoopback(req)) return sendJson(res, 403, { error: 'loopback only' });
  if (!isLoopbackHost(req)) return sendJson(res, 403, { error: 'loopback host only' });
  if (req.headers[CONTROL_HEADER] !== '1') return sendJson(res, 403, { error: `${CONTROL_HEADER} header missing` });
  if (!Object.hasOwn(ops, name)) return sendJson(res, 404, { error: 'no such control' });
  const body = req.method === 'POST' ? parseObject((await readBody(req).catch(() => '')) || '{}') : {};
  if (!body) return sendJson(res, 400, { error: 'bad json' });
  try {
    sendJson(res, 200, (await run(ops[name], body)) ?? { ok: true });
  } catch (e) {
    sendJson(res, 400, { error: String(e.message || e) });
  }
}

export const ROOM_RE = /^[A-Z0-9]{4,8}$/;

/** True when version text `a` is older than `b` (first three numeric parts). */
export function olderVersion(a, b) {
  const pa = String(a).split('.');
  const pb = String(b).split('.');
  for (let i = 0; i < 3; i++) {
    const x = Number.parseInt(pa[i], 10) || 0;
    const y = Number.parseInt(pb[i], 10) || 0;
    if (x !== y) return x < y;
  }
  return false;
}
