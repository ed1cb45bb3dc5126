// The desktop update service: manifest, signed build, the offered version,
// a tampered build, a stalled download, and the key file written at start.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { createHash, createPublicKey, verify } from 'node:crypto';
import { startStandIn } from '../../devserver/server.js';
import { until } from '../wait.js';

let s;
before(async () => {
  s = await startStandIn();
});
after(() => s.close());
beforeEach(() => s.ctx.reset());

async function ctl(body) {
  const res = await fetch(`${s.ctx.base}/__ctl/update`, {
    method: body ? 'POST' : 'GET',
    headers: { 'x-tarn-control': '1' },
    body: body ? JSON.stringify(body) : undefined,
  });
  const json = await res.json();
  return { status: res.status, ...json };
}

const manifest = async () => (await fetch(`${s.ctx.base}/app/latest.json`)).json();
const fetchBytes = async (url) => Buffer.from(await (await fetch(url)).arrayBuffer());

const b64 = (t) => Buffer.from(t.replace(/\s+/g, ''), 'base64');
const linesOf = (buf) => buf.toString('utf8').replace(/\n+$/, '').split('\n');

/**
 * Checks `data` against a signature (base64 of a minisign signature file)
 * with a public key (base64 of the public-key file), as the desktop program's
 * updater does: key id, the pre-hashed or plain signature, the trusted
 * comment's global signature and the version the comment names. Returns
 * the failure's name, or null when everything holds.
 */
function checkMinisign(data, signatureB64, pubkeyB64, version) {
  const keyLines = linesOf(b64(pubkeyB64));
  if (keyLines.length !== 2) return 'key file';
  const key = b64(keyLines[1]);
  if (key.length !== 42 || key.subarray(0, 2).toString() !== 'Ed') return 'key';
  const sigLines = linesOf(b64(signatureB64));
  if (sigLines.length !== 4 || !sigLines[2].startsWith('trusted comment: ')) return 'signature file';
  const sig = b64(sigLines[1]);
  const global = b64(sigLines[3]);
  if (sig.length !== 74 || global.length !== 64) return 'signature';
  if (!sig.subarray(2, 10).equals(key.subarray(2, 10))) return 'key id';
  const pk = createPublicKey({
    key: Buffer.concat([Buffer.from('302a300506032b6570032100', 'hex'), key.subarray(10)]),
    format: 'der',
    type: 'spki',
  });
  const alg = sig.subarray(0, 2).toString();
  if (alg !== 'ED' && alg !== 'Ed') return 'algorithm';
  const signed = alg === 'ED' ? createHash('blake2b512').update(data).digest() : data;
  if (!verify(null, signed, pk, sig.subarray(10))) return 'data';
  const trusted = sigLines[2].slice('trusted comment: '.length);
  if (!verify(null, Buffer.concat([sig.subarray(10), Buffer.from(trusted)]), pk, global)) return 'trusted comment';
  for (const field of trusted.split(/[ \t]/)) {
    if (field.startsWith('version:') && field.slice(8) !== version) return 'version';
  }
  return null;
}

test('the manifest offers a build for each platform whose signature holds under the public key', async () => {
  const m = await manifest();
  const state = await ctl();
  assert.equal(m.version, state.version);
  assert.equal(m.version, '0.0.0', 'older than any build until a test offers one');
  assert.equal(typeof m.notes, 'string');
  assert.match(m.pub_date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
  for (const p of ['linux-x86_64', 'windows-x86_64']) assert.ok(m.platforms[p], p);
  const { url, signature } = m.platforms['linux-x86_64'];
  assert.equal(url, `${s.ctx.base}/app/download/${m.version}/tarnwick`);
  const data = await fetchBytes(url);
  assert.equal(data.length, state.size);
  assert.equal(createHash('sha256').update(data).digest('hex'), state.sha256);
  assert.match(data.toString(), /^#!\/bin\/sh\n/);
  assert.equal(checkMinisign(data, signature, state.publicKey, m.version), null);
  // the same key file, in the form the shell's test hooks take it
  assert.equal(Buffer.from(state.publicKey, 'base64').toString(), state.publicKeyFile);
  assert.match(state.publicKeyFile, /^untrusted comment: minisign public key [0-9A-F]{16}\n[A-Za-z0-9+/]{56}\n$/);
  // and not under another key
  const other = await startStandIn();
  try {
    assert.equal(checkMinisign(data, signature, other.ctx.update.publicKey, m.version), 'key id');
  } finally {
    await other.close();
  }
});

test('the offered version is picked by the control call; the signature names it and the old build is gone', async () => {
  const before = await manifest();
  const set = await ctl({ version: '0.4.0', notes: 'Faster lobby' });
  assert.equal(set.status, 200);
  const m = await manifest();
  assert.equal(m.version, '0.4.0');
  assert.equal(m.notes, 'Faster lobby');
  const data = await fetchBytes(m.platforms['linux-x86_64'].url);
  assert.equal(checkMinisign(data, m.platforms['linux-x86_64'].signature, set.publicKey, '0.4.0'), null);
  assert.equal(checkMinisign(data, m.platforms['linux-x86_64'].signature, set.publicKey, before.version), 'version');
  assert.equal((await fetch(before.platforms['linux-x86_64'].url)).status, 404);
  for (const bad of ['1.2', 'v1.2.3', '1.2.3; rm', 7]) {
    const r = await ctl({ version: bad });
    assert.equal(r.status, 400, String(bad));
  }
  assert.equal((await manifest()).version, '0.4.0', 'a refused call changes nothing');
});

test('a tampered build, or a signature naming another version, fails verification', async () => {
  const { publicKey } = await ctl({ version: '0.5.0', tamper: true });
  const m = await manifest();
  const entry = m.platforms['linux-x86_64'];
  const data = await fetchBytes(entry.url);
  assert.equal(checkMinisign(data, entry.signature, publicKey, '0.5.0'), 'data');
  await ctl({ tamper: false });
  assert.equal(checkMinisign(await fetchBytes(entry.url), (await manifest()).platforms['linux-x86_64'].signature, publicKey, '0.5.0'), null);

  await ctl({ signedVersion: '0.4.9' });
  const signedOld = (await manifest()).platforms['linux-x86_64'].signature;
  assert.equal(checkMinisign(await fetchBytes(entry.url), signedOld, publicKey, '0.5.0'), 'version');
});

test('a build set as text is served and signed', async () => {
  const payload = '#!/bin/sh\necho new build\n';
  const { publicKey, size } = await ctl({ version: '1.0.0', payload });
  assert.equal(size, Buffer.byteLength(payload));
  const entry = (await manifest()).platforms['linux-x86_64'];
  const data = await fetchBytes(entry.url);
  assert.equal(data.toString(), payload);
  assert.equal(checkMinisign(data, entry.signature, publicKey, '1.0.0'), null);
  assert.equal((await ctl({ payload: 5 })).status, 400);
});

/** A download read by hand: its announced length and the bytes so far. */
function startDownload(url) {
  const got = { length: null, bytes: 0, chunks: [], done: false };
  const req = http.get(url, (res) => {
    got.length = Number(res.headers['content-length']);
    res.on('data', (b) => {
      got.bytes += b.length;
      got.chunks.push(b);
    });
    res.on('end', () => (got.done = true));
  });
  got.req = req;
  return got;
}

test('a stalled download sends its length and part of the build, then the rest only once the stall is lifted', async () => {
  const { size, publicKey } = await ctl({ version: '2.0.0', payload: 'x'.repeat(40000), stall: true });
  const entry = (await manifest()).platforms['linux-x86_64'];
  const got = startDownload(entry.url);
  await until(() => got.bytes, { ok: (n) => n === size >> 1, what: 'half the build received' });
  assert.equal(got.length, size);
  assert.equal((await ctl()).stalled, 1);
  assert.equal(got.done, false);

  const lifted = await ctl({ stall: false });
  assert.equal(lifted.stalled, 0);
  await until(() => got.done, { what: 'the download ended' });
  const data = Buffer.concat(got.chunks);
  assert.equal(data.length, size);
  assert.equal(checkMinisign(data, entry.signature, publicKey, '2.0.0'), null);

  // a byte count stops there; a client that gives up leaves nothing held
  await ctl({ stall: 10 });
  const cut = startDownload(entry.url);
  await until(() => cut.bytes, { ok: (n) => n === 10, what: 'ten bytes received' });
  cut.req.destroy();
  await until(() => s.ctx.update.control({}).stalled, { ok: (n) => n === 0, what: 'no download held' });
  for (const bad of [-1, 'half', 1.5]) assert.equal((await ctl({ stall: bad })).status, 400, String(bad));
});

test('no update service answers 404; a failed call answers 503 once, as a primary endpoint that is down', async () => {
  await ctl({ available: false });
  assert.equal((await fetch(`${s.ctx.base}/app/latest.json`)).status, 404);
  await ctl({ available: true });
  await fetch(`${s.ctx.base}/__ctl/fail`, {
    method: 'POST',
    headers: { 'x-tarn-control': '1' },
    body: JSON.stringify({ path: '/app/latest.json' }),
  });
  assert.equal((await fetch(`${s.ctx.base}/app/latest.json`)).status, 503);
  assert.equal((await fetch(`${s.ctx.base}/app/latest.json`)).status, 200);
  assert.deepEqual(
    (await ctl()).requests.map((r) => r.path),
    ['/app/latest.json', '/app/latest.json', '/app/latest.json'],
  );
  assert.equal((await fetch(`${s.ctx.base}/app/latest.json`, { method: 'POST' })).status, 405);
});

test('the control call needs the control header', async () => {
  const res = await fetch(`${s.ctx.base}/__ctl/update`, { method: 'POST', body: JSON.stringify({ version: '3.0.0' }) });
  assert.equal(res.status, 403);
  assert.notEqual((await manifest()).version, '3.0.0');
});

test('a stand-in started with a key file and a build file writes the public key there and offers that build', async () => {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'tw-update-'));
  const keyFile = path.join(dir, 'update.pub');
  const payloadFile = path.join(dir, 'build.bin');
  await writeFile(payloadFile, Buffer.from([0, 1, 2, 250, 251, 252]));
  const other = await startStandIn({ updateKeyFile: keyFile, updatePayloadFile: payloadFile });
  try {
    const m = await (await fetch(`${other.ctx.base}/app/latest.json`)).json();
    const entry = m.platforms['linux-x86_64'];
    const data = await fetchBytes(entry.url);
    assert.deepEqual([...data], [0, 1, 2, 250, 251, 252]);
    const pub = Buffer.from(await readFile(keyFile)).toString('base64');
    assert.equal(pub, other.ctx.update.publicKey);
    assert.equal(checkMinisign(data, entry.signature, pub, m.version), null);
  } finally {
    await other.close();
    await rm(dir, { recursive: true, force: true });
  }
});
