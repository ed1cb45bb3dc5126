// The stand-in compresses text answers as the real web host does: Brotli when
// the browser takes it, else gzip, keyed by the file's ETag, with
// `Vary: Accept-Encoding`; pictures and fonts go as they are.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import zlib from 'node:zlib';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, realpathSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startStandIn } from '../../devserver/server.js';
import { pickEncoding } from '../../devserver/compress.js';

let s;
let root;
const SCRIPT = 'export const words = ' + JSON.stringify('tarn wick '.repeat(400)) + ';\n';
const SHEET = '.a { color: red; }\n'.repeat(200);
const PICTURE = Buffer.alloc(4096, 7);

before(async () => {
  root = realpathSync(mkdtempSync(path.join(tmpdir(), 'tarn-compress-')));
  writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>t</title>' + '<p>tarn</p>'.repeat(100));
  writeFileSync(path.join(root, '404.html'), '<!doctype html><title>lost</title>' + '<p>not here</p>'.repeat(100));
  writeFileSync(path.join(root, 'a.js'), SCRIPT);
  writeFileSync(path.join(root, 'tiny.js'), 'export {};\n');
  writeFileSync(path.join(root, 'b.css'), SHEET);
  mkdirSync(path.join(root, 'fonts'));
  writeFileSync(path.join(root, 'fonts', 'f.woff2'), PICTURE);
  writeFileSync(path.join(root, 'p.webp'), PICTURE);
  writeFileSync(path.join(root, '_headers'), '/fonts/*\n  Cache-Control: public, max-age=31536000, immutable\n');
  s = await startStandIn({ root });
});
after(async () => {
  await s.close();
  rmSync(root, { recursive: true, force: true });
});

/** A raw answer: the bytes as sent, not decoded. */
function get(p, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port: s.port, path: p, method, headers }, (res) => {
      const parts = [];
      res.on('data', (b) => parts.push(b));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', reject);
    req.end();
  });
}

const decode = (r) =>
  r.headers['content-encoding'] === 'br' ? zlib.brotliDecompressSync(r.body)
    : r.headers['content-encoding'] === 'gzip' ? zlib.gunzipSync(r.body)
      : r.body;

test('the encoding is picked from Accept-Encoding: br first, then gzip, never one refused', () => {
  const cases = [
    ['gzip, deflate, br', 'br'],
    ['gzip, deflate, br, zstd', 'br'],
    ['gzip, deflate', 'gzip'],
    ['br;q=0, gzip', 'gzip'],
    ['BR;Q=0.5', 'br'],
    ['x-gzip', 'gzip'],
    ['*', 'br'],
    ['*;q=0', null],
    ['br;q=0, *', 'gzip'],
    ['gzip;q=0, br;q=0', null],
    ['identity', null],
    ['deflate', null],
    ['', null],
    [undefined, null],
  ];
  for (const [header, want] of cases) assert.equal(pickEncoding(header), want, String(header));
});

test('text files come compressed in the encoding the browser takes, and decode to the file', async () => {
  const cases = [
    // [path, accept-encoding, encoding sent, the file]
    ['/a.js', 'gzip, deflate, br', 'br', SCRIPT],
    ['/a.js', 'gzip, deflate', 'gzip', SCRIPT],
    ['/a.js', 'identity', undefined, SCRIPT],
    ['/a.js', undefined, undefined, SCRIPT],
    ['/b.css', 'br', 'br', SHEET],
    ['/b.css', 'gzip', 'gzip', SHEET],
  ];
  for (const [p, accept, enc, text] of cases) {
    const label = `${p} ${accept}`;
    const r = await get(p, accept == null ? {} : { 'accept-encoding': accept });
    assert.equal(r.status, 200, label);
    assert.equal(r.headers['content-encoding'], enc, label);
    assert.equal(r.headers.vary, 'Accept-Encoding', label);
    assert.equal(Number(r.headers['content-length']), r.body.length, label);
    assert.equal(decode(r).toString('utf8'), text, label);
    if (enc) assert.ok(r.body.length < Buffer.byteLength(text) / 3, `${label}: ${r.body.length} bytes`);
  }
});

test('the game page, its fallbacks and the not-found page are compressed too', async () => {
  for (const [p, status] of [['/', 200], ['/shop', 200], ['/no/such/thing', 404]]) {
    const r = await get(p, { 'accept-encoding': 'gzip, br' });
    assert.equal(r.status, status, p);
    assert.equal(r.headers['content-encoding'], 'br', p);
    assert.match(decode(r).toString('utf8'), /^<!doctype html>/, p);
  }
});

test('pictures and fonts go as they are, with their cache rules; a tiny text file is not worth it', async () => {
  const font = await get('/fonts/f.woff2', { 'accept-encoding': 'br, gzip' });
  assert.equal(font.headers['content-encoding'], undefined);
  assert.equal(font.headers.vary, undefined);
  assert.equal(font.headers['cache-control'], 'public, max-age=31536000, immutable');
  assert.deepEqual(font.body, PICTURE);
  const pic = await get('/p.webp', { 'accept-encoding': 'br, gzip' });
  assert.equal(pic.headers['content-encoding'], undefined);
  assert.deepEqual(pic.body, PICTURE);
  const tiny = await get('/tiny.js', { 'accept-encoding': 'br, gzip' });
  assert.equal(tiny.headers['content-encoding'], undefined);
  assert.equal(tiny.headers.vary, 'Accept-Encoding');
  assert.equal(tiny.body.toString(), 'export {};\n');
});

test('one ETag for every encoding: a revalidation answers 304 with Vary, and a changed file is compressed again', async () => {
  const first = await get('/b.css', { 'accept-encoding': 'br' });
  const etag = first.headers.etag;
  const gz = await get('/b.css', { 'accept-encoding': 'gzip' });
  assert.equal(gz.headers.etag, etag);
  const again = await get('/b.css', { 'accept-encoding': 'br', 'if-none-match': etag });
  assert.equal(again.status, 304);
  assert.equal(again.headers.vary, 'Accept-Encoding');
  assert.equal(again.body.length, 0);
  const head = await get('/b.css', { 'accept-encoding': 'br' }, 'HEAD');
  assert.equal(head.headers['content-encoding'], 'br');
  assert.equal(Number(head.headers['content-length']), first.body.length);
  const changed = '.b { color: blue; }\n'.repeat(300);
  writeFileSync(path.join(root, 'b.css'), changed);
  const after = await get('/b.css', { 'accept-encoding': 'br', 'if-none-match': etag });
  assert.equal(after.status, 200);
  assert.notEqual(after.headers.etag, etag);
  assert.equal(decode(after).toString('utf8'), changed);
});
