// Text answers compressed as the real web host sends them: Brotli when the
// browser takes it, else gzip, else the file as it is. Each file is
// compressed once per content (its ETag) and encoding, so a page load costs
// the stand-in lookups, not compression.
import { promisify } from 'node:util';
import zlib from 'node:zlib';

// Content types worth compressing: text. Pictures, fonts and sounds are
// compressed already.
const TEXT_TYPE = /^(?:text\/|application\/(?:json|manifest\+json|javascript)|image\/svg\+xml)/;

// Fast levels, as a host compressing on the fly uses: every stand-in a test
// starts compresses the files it serves once, and the last few percent of a
// top level are not worth seconds of CPU there.
const BROTLI = {
  params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 5, [zlib.constants.BROTLI_PARAM_MODE]: zlib.constants.BROTLI_MODE_TEXT },
};
const GZIP = { level: 6 };
const brotli = promisify(zlib.brotliCompress);
const gzip = promisify(zlib.gzip);

// Below this a compressed answer is hardly smaller than its headers cost.
const MIN_BYTES = 256;

export const isText = (type) => TEXT_TYPE.test(String(type ?? ''));

/**
 * The encoding to send for an `Accept-Encoding` header: `br`, `gzip` or null.
 * A coding with `q=0` is refused; `*` stands for any coding not named.
 * @param {string | undefined} header
 * @returns {'br' | 'gzip' | null}
 */
export function pickEncoding(header) {
  /** @type {Record<string, number>} */
  const q = Object.create(null);
  for (const part of String(header ?? '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    if (!name) continue;
    let weight = 1;
    for (const p of params) {
      const m = /^\s*q\s*=\s*([0-9.]+)\s*$/.exec(p);
      if (m) weight = Number(m[1]);
    }
    q[name] = Number.isFinite(weight) ? weight : 0;
  }
  const weightOf = (name) => (name in q ? q[name] : name === 'gzip' && 'x-gzip' in q ? q['x-gzip'] : '*' in q ? q['*'] : 0);
  for (const name of /** @type {const} */ (['br', 'gzip'])) if (weightOf(name) > 0) return name;
  return null;
}

/** @type {Map<string, {tag: string, body: Promise<Buffer>}>} by file and encoding */
const packed = new Map();

/**
 * The body to send for `body` (the file `file`, content tag `tag`) in
 * `encoding`: compressed once and kept while the tag holds. The tag must
 * change whenever the content does (the file's ETag does).
 * @param {string} file
 * @param {string} tag
 * @param {'br' | 'gzip'} encoding
 * @param {() => Promise<Buffer> | Buffer} read the file's body, read only on a miss
 */
export function compressed(file, tag, encoding, read) {
  const key = encoding + '\0' + file;
  const hit = packed.get(key);
  if (hit && hit.tag === tag) return hit.body;
  const body = Promise.resolve(read()).then((b) => (encoding === 'br' ? brotli(b, BROTLI) : gzip(b, GZIP)));
  packed.set(key, { tag, body });
  // a failed compression is not kept: the next request tries again
  body.catch(() => packed.get(key)?.body === body && packed.delete(key));
  return body;
}

/**
 * Marks an answer of a text type as varying with `Accept-Encoding` (a 304
 * too, so a cache keys its copy the same way); false for other types.
 * @param {Record<string, any>} headers
 */
export function varyFor(headers) {
  if (!isText(headers['content-type'])) return false;
  if (!/\baccept-encoding\b/i.test(headers.vary ?? '')) headers.vary = headers.vary ? `${headers.vary}, Accept-Encoding` : 'Accept-Encoding';
  return true;
}

/**
 * The headers and body of a text answer for a request: compressed when the
 * type is text, the body large enough and the browser takes an encoding we
 * have. Adds `Vary: Accept-Encoding` to every answer of a text type, so a
 * cache never hands one browser's encoding to another.
 * @param {import('node:http').IncomingMessage} req
 * @param {Record<string, any>} headers the answer's headers (changed in place)
 * @param {{file: string, tag: string | null, size: number, read: () => Promise<Buffer> | Buffer}} what
 *   `tag` null: not cached (a page edited per request)
 * @returns {Promise<Buffer | null>} the compressed body, or null to send the file as it is
 */
export async function encodeFor(req, headers, what) {
  if (!varyFor(headers)) return null;
  if (what.size < MIN_BYTES) return null;
  const encoding = pickEncoding(req.headers['accept-encoding']);
  if (!encoding) return null;
  const body = what.tag == null
    ? await (encoding === 'br' ? brotli(await what.read(), BROTLI) : gzip(await what.read(), GZIP))
    : await compressed(what.file, what.tag, encoding, what.read);
  headers['content-encoding'] = encoding;
  return body;
}
