// The unauthenticated answers of the game server: the sign-in service's
// address and key, the deploy notice, and whether a kept seat still plays.
import { sendJson, readBody, parseObject, ROOM_RE } from './http.js';

/**
 * Answers `/api/config`, `/api/notice` and `POST /seated/<room>`; false when the path is not ours.
 * @param {import('./context.js').StandInCtx} ctx
 */
export async function serveApi(ctx, req, res, pathname) {
  if (pathname.startsWith('/api/') && ctx.takeFailure(pathname)) {
    sendJson(res, 503, { error: 'unavailable' });
    return true;
  }
  if (pathname === '/api/config' && req.method === 'GET') {
    sendJson(res, 200, { url: ctx.authUrl(), key: ctx.config.anonKey });
    return true;
  }
  if (pathname === '/api/notice' && req.method === 'GET') {
    sendJson(res, 200, { updateAt: ctx.notice.updateAt ?? null });
    return true;
  }
  const seated = /^\/seated\/([^/]+)$/.exec(pathname);
  if (seated && req.method === 'POST') {
    let body = null;
    try {
      body = parseObject(await readBody(req, 4096));
    } catch {}
    const code = seated[1];
    if (!body || typeof body.token !== 'string' || !ROOM_RE.test(code)) {
      sendJson(res, 400, { error: 'bad request' });
      return true;
    }
    sendJson(res, 200, ctx.rooms.seated(code, body.token));
    return true;
  }
  if (pathname.startsWith('/api/')) {
    sendJson(res, 404, { error: 'unavailable' });
    return true;
  }
  return false;
}
