// The web host: files of public/ with the asset fallbacks (path, path + .html,
// path + /index.html), the game page for the game's own paths, the not-found
// page (status 404) for the rest, the host's header rules, and ETags that
// change with the code tag.
import { createHash } from 'node:crypto';
import { readFile, readdir, stat, realpath } from 'node:fs/promises';
import path from 'node:path';
import { hostHeaders, isGamePage, serveSite } from './site.js';
import { encodeFor, varyFor } from './compress.js';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.webp': 'image/webp',
  '.gif': 'image/gif',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.mp3': 'audio/mpeg',
  '.m4a': 'audio/mp4',
  '.ogg': 'audio/ogg',
  '.wav': 'audio/wav',
  '.txt': 'text/plain; charset=utf-8',
};

/** The file under `root` for a request path, or null; never a path outside root. */
async function fileInside(root, p) {
  const full = path.resolve(root, '.' + path.posix.normalize('/' + p));
  if (full !== root && !full.startsWith(root + path.sep)) return null;
  try {
    const st = await stat(full);
    if (!st.isFile()) return null;
    const real = await realpath(full);
    return real === root || real.startsWith(root + path.sep) ? real : null;
  } catch {
    return null;
  }
}

export async function resolveAsset(root, pathname) {
  const trimmed = pathname.replace(/\/+$/, '');
  for (const c of [pathname, pathname + '.html', trimmed + '/index.html']) {
    const f = await fileInside(root, c);
    if (f) return f;
  }
  return null;
}

/** @type {Map<string, {mtime: bigint, size: bigint, codeTag: unknown, etag: string}>} */
const tags = new Map();

const hashTag = (body, codeTag) =>
  '"' + createHash('sha1').update(body).update(String(codeTag)).digest('base64url').slice(0, 22) + '"';

/**
 * A file's ETag, hashed once per content: kept by path and checked against the
 * file's mtime and size, so a revalidation costs a stat, not a read and a hash.
 * Returns the body too when it had to be read. `ctx.noTagCache` turns the
 * cache off (for measuring).
 * @param {import('./context.js').StandInCtx} ctx
 * @returns {Promise<{body: Buffer | null, etag: string}>}
 */
async function fileTag(ctx, file) {
  if (ctx.noTagCache) {
    const body = await readFile(file);
    return { body, etag: hashTag(body, ctx.codeTag) };
  }
  // stat before reading: a write that lands during the read changes the mtime,
  // so the next request misses instead of keeping a tag for mixed content
  const st = await stat(file, { bigint: true });
  const hit = tags.get(file);
  if (hit && hit.mtime === st.mtimeNs && hit.size === st.size && hit.codeTag === ctx.codeTag) {
    return { body: null, etag: hit.etag };
  }
  const body = await readFile(file);
  const etag = hashTag(body, ctx.codeTag);
  if (BigInt(body.length) === st.size) tags.set(file, { mtime: st.mtimeNs, size: st.size, codeTag: ctx.codeTag, etag });
  else tags.delete(file);
  return { body, etag };
}

/**
 * The ETag of `app.js` stands for the whole client: a hash over every script
 * of the web root, so the page's code check needs one request for its code
 * however many modules the client is split into. Rehashed only when a
 * script's mtime or size (or the code tag) moved.
 * @type {Map<string, {sig: string, etag: string}>}
 */
const clientTags = new Map();

async function scriptsOf(root) {
  const out = [];
  for (const e of await readdir(root, { recursive: true, withFileTypes: true })) {
    if (!e.isFile() || !/\.m?js$/.test(e.name)) continue;
    out.push(path.join(e.parentPath ?? e.path, e.name));
  }
  return out.sort();
}

/** @param {import('./context.js').StandInCtx} ctx */
async function clientTag(ctx, root) {
  const files = await scriptsOf(root);
  const stats = await Promise.all(files.map((f) => stat(f, { bigint: true })));
  const sig = String(ctx.codeTag) + '|' + files.map((f, i) => `${f}:${stats[i].mtimeNs}:${stats[i].size}`).join('|');
  const hit = clientTags.get(root);
  if (!ctx.noTagCache && hit && hit.sig === sig) return hit.etag;
  const h = createHash('sha1');
  for (const f of files) h.update(path.relative(root, f)).update('\0').update(await readFile(f)).update('\0');
  h.update(String(ctx.codeTag));
  const etag = '"' + h.digest('base64url').slice(0, 22) + '"';
  clientTags.set(root, { sig, etag });
  return etag;
}

/** @param {import('./context.js').StandInCtx} ctx */
export async function serveStatic(ctx, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.writeHead(405, { allow: 'GET, HEAD' });
    res.end();
    return;
  }
  let pathname = null;
  try {
    pathname = decodeURIComponent(new URL(req.url, 'http://host').pathname);
  } catch {}
  if (pathname == null || pathname.includes('\0')) {
    res.writeHead(400);
    res.end();
    return;
  }
  const host = hostHeaders(ctx, pathname);
  // a fixed allowed origin is sent only to that origin, as the stand-in's API answers CORS
  const allowed = host['access-control-allow-origin'];
  if (allowed && allowed !== '*' && allowed !== req.headers.origin) delete host['access-control-allow-origin'];
  const page = async (r, name, edit) => {
    const text = Buffer.from(edit((await readFile(path.join(ctx.root, name))).toString('utf8')));
    const headers = { ...host, 'content-type': TYPES['.html'], 'cache-control': 'no-store' };
    const body = (await encodeFor(req, headers, { file: name, tag: null, size: text.length, read: () => text })) ?? text;
    r.writeHead(200, { ...headers, 'content-length': body.length });
    r.end(req.method === 'HEAD' ? undefined : body);
  };
  if (await serveSite(ctx, req, res, pathname, page)) return;
  let file = await resolveAsset(ctx.root, pathname);
  let status = 200;
  if (!file && isGamePage(pathname)) file = await resolveAsset(ctx.root, '/index.html');
  if (!file) {
    // a real not-found page, never the game page under a wrong address
    file = await resolveAsset(ctx.root, '/404.html');
    status = 404;
    if (!file) {
      res.writeHead(404, { ...host, 'content-type': 'text/plain' });
      res.end('not found');
      return;
    }
  }
  let body = null;
  let etag;
  if (status === 404) body = await readFile(file);
  else if (path.basename(file) === 'app.js' && path.dirname(file) === (await realpath(ctx.root))) etag = await clientTag(ctx, path.dirname(file));
  else ({ body, etag } = await fileTag(ctx, file));
  const headers = {
    'cache-control': 'no-cache',
    ...host,
    'content-type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
    etag,
  };
  if (status === 404) {
    headers['cache-control'] = 'no-store';
    delete headers.etag;
    const plain = body;
    body = (await encodeFor(req, headers, { file, tag: null, size: plain.length, read: () => plain })) ?? plain;
    headers['content-length'] = body.length;
    res.writeHead(404, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
    return;
  }
  if (req.headers['if-none-match'] === etag) {
    varyFor(headers);
    res.writeHead(304, headers);
    res.end();
    return;
  }
  // the ETag names the content, so it keys the compressed copy too
  const size = body ? body.length : Number((await stat(file)).size);
  const read = () => body ?? readFile(file);
  const packed = await encodeFor(req, headers, { file, tag: etag, size, read });
  body = packed ?? (await read());
  headers['content-length'] = body.length;
  res.writeHead(200, headers);
  res.end(req.method === 'HEAD' ? undefined : body);
}
