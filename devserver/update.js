// The desktop program's update service: the manifest at /app/latest.json
// (both endpoints of a development desktop build name this path) and the build
// it offers, signed in minisign's format with a key pair made when the
// stand-in starts. The secret key lives only in this process; tests get the
// public key file from the control API or from the file named at start.
import { createHash, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { isLoopbackHost, sendJson } from './http.js';

export const MANIFEST_PATH = '/app/latest.json';
const DOWNLOAD_PREFIX = '/app/download/';
// every key the desktop build may look for: `<target>-<arch>`
const PLATFORMS = ['linux-x86_64', 'linux-aarch64', 'windows-x86_64'];
const VERSION_RE = /^\d{1,9}\.\d{1,9}\.\d{1,9}(?:-[0-9A-Za-z.-]{1,40})?$/;
// older than any build: a desktop program finds no update until a test offers one
const DEFAULT_VERSION = '0.0.0';
const REQUESTS_KEPT = 200;

/** A fresh Ed25519 key pair with a random minisign key id. */
export function makeKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = publicKey.export({ format: 'der', type: 'spki' }).subarray(-32);
  const id = randomBytes(8);
  // minisign prints the id as a little-endian number
  const shown = Buffer.from(id).reverse().toString('hex').toUpperCase();
  const file =
    `untrusted comment: minisign public key ${shown}\n` +
    Buffer.concat([Buffer.from('Ed'), id, raw]).toString('base64') +
    '\n';
  return { id, privateKey, publicFile: file, publicKey: Buffer.from(file).toString('base64') };
}

/**
 * A minisign signature of `data` (pre-hashed with BLAKE2b-512, the "ED" form)
 * with trusted comment `trusted`, as base64 of the signature file: the form
 * the update manifest carries.
 */
export function signMinisign(key, data, trusted) {
  const hash = createHash('blake2b512').update(data).digest();
  const sig = sign(null, hash, key.privateKey);
  const global = sign(null, Buffer.concat([sig, Buffer.from(trusted, 'utf8')]), key.privateKey);
  const file =
    'untrusted comment: signature from the stand-in update key\n' +
    Buffer.concat([Buffer.from('ED'), key.id, sig]).toString('base64') +
    `\ntrusted comment: ${trusted}\n` +
    global.toString('base64') +
    '\n';
  return Buffer.from(file).toString('base64');
}

/** The build offered when the test gives none: a script that only says it ran. */
function defaultPayload(version) {
  return Buffer.from(`#!/bin/sh\n# Tarn Wick ${version}, a stand-in build\necho "tarnwick ${version} $*"\n`);
}

/** @typedef {ReturnType<typeof createUpdates>} Updates */

/**
 * The update service of one stand-in. `payload` (a Buffer) replaces the
 * default build for every version.
 * @param {import('./context.js').StandInCtx} ctx
 */
export function createUpdates(ctx, { payload = null } = {}) {
  const key = makeKey();
  const given = payload ? Buffer.from(payload) : null;
  /** @type {Set<{res: import('node:http').ServerResponse, rest: Buffer}>} */
  const held = new Set();
  /** @type {{at: number, path: string}[]} */
  let requests = [];
  let offer = fresh();

  function fresh() {
    return {
      version: DEFAULT_VERSION,
      notes: 'A build from the local stand-in.',
      available: true, // false: the manifest answers 404 (no update service)
      tamper: false, // the download differs from what was signed
      stall: /** @type {number|null} */ (null), // bytes sent before the download stops
      signedVersion: /** @type {string|null} */ (null), // the version the signature names, when not the offered one
      text: /** @type {Buffer|null} */ (null), // a build set by the control API
    };
  }

  const body = () => offer.text ?? given ?? defaultPayload(offer.version);

  let signed = { for: '', signature: '' };
  function signature() {
    const data = body();
    const named = offer.signedVersion ?? offer.version;
    const tag = createHash('sha256').update(data).update('\0' + named).digest('hex');
    if (signed.for !== tag) {
      const trusted = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:tarnwick\tversion:${named}`;
      signed = { for: tag, signature: signMinisign(key, data, trusted) };
    }
    return signed.signature;
  }

  function download() {
    const data = Buffer.from(body());
    if (offer.tamper) data[data.length >> 1] ^= 0x01;
    return data;
  }

  // the address the desktop program reached us by, so the download goes there too
  function origin(req) {
    return isLoopbackHost(req) ? `http://${req.headers.host}` : ctx.base;
  }

  function manifest(req) {
    const url = `${origin(req)}${DOWNLOAD_PREFIX}${encodeURIComponent(offer.version)}/tarnwick`;
    const entry = { url, signature: signature() };
    return {
      version: offer.version,
      notes: offer.notes,
      pub_date: new Date().toISOString().replace(/\.\d+Z$/, 'Z'),
      platforms: Object.fromEntries(PLATFORMS.map((p) => [p, entry])),
    };
  }

  function release(h) {
    held.delete(h);
    if (h.res.destroyed) return;
    h.res.end(h.rest);
  }

  function state() {
    const data = body();
    return {
      manifest: MANIFEST_PATH,
      version: offer.version,
      available: offer.available,
      tamper: offer.tamper,
      stall: offer.stall,
      signedVersion: offer.signedVersion ?? offer.version,
      size: data.length,
      sha256: createHash('sha256').update(data).digest('hex'),
      publicKey: key.publicKey,
      publicKeyFile: key.publicFile,
      stalled: held.size,
      requests,
    };
  }

  return {
    publicKey: key.publicKey,
    publicKeyFile: key.publicFile,

    /** Answers the manifest and the download; false when the path is not ours. */
    serve(req, res, url) {
      const p = url.pathname;
      if (p !== MANIFEST_PATH && !p.startsWith(DOWNLOAD_PREFIX)) return false;
      if (req.method !== 'GET' && req.method !== 'HEAD') {
        res.writeHead(405, { allow: 'GET, HEAD' });
        res.end();
        return true;
      }
      requests.push({ at: Date.now(), path: p });
      if (requests.length > REQUESTS_KEPT) requests = requests.slice(-REQUESTS_KEPT);
      if (p === MANIFEST_PATH) {
        if (ctx.takeFailure(p)) sendJson(res, 503, { error: 'unavailable' });
        else if (!offer.available) sendJson(res, 404, { error: 'no update service' });
        else sendJson(res, 200, manifest(req));
        return true;
      }
      if (p !== `${DOWNLOAD_PREFIX}${encodeURIComponent(offer.version)}/tarnwick` || !offer.available) {
        sendJson(res, 404, { error: 'no such build' });
        return true;
      }
      const data = download();
      res.writeHead(200, {
        'content-type': 'application/octet-stream',
        'content-length': data.length,
        'cache-control': 'no-store',
      });
      if (req.method === 'HEAD') {
        res.end();
        return true;
      }
      if (offer.stall == null) {
        res.end(data);
        return true;
      }
      // the line goes quiet part way: the rest waits until the stall is lifted
      const cut = Math.min(offer.stall, data.length);
      res.write(data.subarray(0, cut));
      const h = { res, rest: data.subarray(cut) };
      held.add(h);
      res.on('close', () => held.delete(h));
      return true;
    },

    /**
     * The control call: changes what is offered and answers the whole state.
     * `version`, `notes`, `available`, `tamper`, `stall` (true for half the
     * build, a number of bytes, false to lift it and finish the held
     * downloads), `signedVersion` (null for the offered one), `payload`
     * (text of the build, null for the default).
     */
    control(b) {
      const next = { ...offer };
      if (Object.hasOwn(b, 'version')) {
        if (typeof b.version !== 'string' || !VERSION_RE.test(b.version)) throw new Error('version must be X.Y.Z');
        next.version = b.version;
      }
      if (Object.hasOwn(b, 'signedVersion')) {
        if (b.signedVersion !== null && (typeof b.signedVersion !== 'string' || !VERSION_RE.test(b.signedVersion))) {
          throw new Error('signedVersion must be X.Y.Z or null');
        }
        next.signedVersion = b.signedVersion;
      }
      if (Object.hasOwn(b, 'notes')) next.notes = String(b.notes);
      if (Object.hasOwn(b, 'available')) next.available = Boolean(b.available);
      if (Object.hasOwn(b, 'tamper')) next.tamper = Boolean(b.tamper);
      if (Object.hasOwn(b, 'payload')) {
        if (b.payload !== null && typeof b.payload !== 'string') throw new Error('payload must be text or null');
        next.text = b.payload === null ? null : Buffer.from(b.payload, 'utf8');
      }
      if (Object.hasOwn(b, 'stall')) {
        const s = b.stall;
        if (s === true) next.stall = -1;
        else if (s === false || s === null) next.stall = null;
        else if (Number.isInteger(s) && s >= 0) next.stall = s;
        else throw new Error('stall must be true, false or a byte count');
      }
      offer = next;
      // `true` stops half way through the build on offer
      if (offer.stall === -1) offer.stall = body().length >> 1;
      if (offer.stall == null) for (const h of [...held]) release(h);
      return state();
    },

    /** Back to the default offer; held downloads are finished, the key stays. */
    reset() {
      offer = fresh();
      requests = [];
      for (const h of [...held]) release(h);
    },

    close() {
      for (const h of held) h.res.destroy();
      held.clear();
    },
  };
}
