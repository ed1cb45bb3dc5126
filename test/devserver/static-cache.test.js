// The stand-in's file ETags: revalidation answers 304 while a file is unchanged,
// and any change to it (same size included) gives a new tag and the new body;
// app.js's tag stands for every script of the client.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync, utimesSync, realpathSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startStandIn } from '../../devserver/server.js';

let s;
let root;
before(async () => {
  root = realpathSync(mkdtempSync(path.join(tmpdir(), 'tarn-static-')));
  writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>t</title>');
  writeFileSync(path.join(root, 'a.js'), 'export const a = 1;\n');
  s = await startStandIn({ root });
});
after(async () => {
  await s.close();
  rmSync(root, { recursive: true, force: true });
});

const get = (p, etag) => fetch(`http://127.0.0.1:${s.port}${p}`, etag ? { headers: { 'if-none-match': etag } } : {});

test('an unchanged file answers 304 to its own tag, again and again', async () => {
  const first = await get('/a.js');
  assert.equal(first.status, 200);
  assert.equal(await first.text(), 'export const a = 1;\n');
  const etag = first.headers.get('etag');
  assert.match(etag, /^"[\w-]{22}"$/);
  for (let i = 0; i < 3; i++) {
    const again = await get('/a.js', etag);
    assert.equal(again.status, 304);
    assert.equal(again.headers.get('etag'), etag);
    assert.equal(await again.text(), '');
  }
  const stale = await get('/a.js', '"not-the-tag"');
  assert.equal(stale.status, 200);
  assert.equal(await stale.text(), 'export const a = 1;\n');
});

test('a changed file gets a new tag and its new body', async () => {
  const file = path.join(root, 'b.js');
  const past = new Date(Date.now() - 60_000);
  const cases = [
    // [label, new content, mtime to set (null: leave the write's own)]
    ['new size', 'export const b = 22;\n', null],
    ['same size, new mtime', 'export const b = 33;\n', null],
    ['same size, mtime set back', 'export const b = 44;\n', past],
  ];
  writeFileSync(file, 'export const b = 1;\n');
  let etag = (await get('/b.js')).headers.get('etag');
  assert.equal((await get('/b.js', etag)).status, 304);
  for (const [label, text, mtime] of cases) {
    writeFileSync(file, text);
    if (mtime) utimesSync(file, mtime, mtime);
    const r = await get('/b.js', etag);
    assert.equal(r.status, 200, label);
    assert.equal(await r.text(), text, label);
    const next = r.headers.get('etag');
    assert.notEqual(next, etag, label);
    assert.equal((await get('/b.js', next)).status, 304, label);
    etag = next;
  }
});

test('a new code tag changes every file\'s tag', async () => {
  const etag = (await get('/a.js')).headers.get('etag');
  const before = s.ctx.codeTag;
  s.ctx.codeTag = before + 1;
  try {
    const r = await get('/a.js', etag);
    assert.equal(r.status, 200);
    assert.notEqual(r.headers.get('etag'), etag);
  } finally {
    s.ctx.codeTag = before;
  }
  assert.equal((await get('/a.js', etag)).status, 304);
});

test('the tags match with the cache turned off', async () => {
  const cached = (await get('/a.js')).headers.get('etag');
  s.ctx.noTagCache = true;
  try {
    const r = await get('/a.js', cached);
    assert.equal(r.status, 304);
    assert.equal(r.headers.get('etag'), cached);
  } finally {
    s.ctx.noTagCache = false;
  }
});

test('app.js is tagged by the whole client: a change to any module moves it, a picture or a style does not', async () => {
  writeFileSync(path.join(root, 'app.js'), "import './client/m.js';\n");
  mkdirSync(path.join(root, 'client', 'deep'), { recursive: true });
  const mod = path.join(root, 'client', 'deep', 'm.js');
  writeFileSync(mod, 'export const m = 1;\n');
  writeFileSync(path.join(root, 'x.css'), 'a{}');
  let etag = (await get('/app.js')).headers.get('etag');
  assert.match(etag, /^"[\w-]{22}"$/);
  const head = await fetch(`http://127.0.0.1:${s.port}/app.js`, { method: 'HEAD' });
  assert.equal(head.headers.get('etag'), etag, 'HEAD and GET agree');
  const cases = [
    // [label, file, content, moves]
    ['a module', mod, 'export const m = 2;\n', true],
    ['a new module', path.join(root, 'client', 'n.js'), 'export {};\n', true],
    ['a style sheet', path.join(root, 'x.css'), 'b{}', false],
    ['a module of the same size, mtime set back', mod, 'export const m = 3;\n', true],
  ];
  for (const [label, file, text, moves] of cases) {
    writeFileSync(file, text);
    if (label.includes('set back')) utimesSync(file, new Date(Date.now() - 60_000), new Date(Date.now() - 60_000));
    const r = await get('/app.js', etag);
    assert.equal(r.status, moves ? 200 : 304, label);
    if (moves) {
      assert.equal(await r.text(), "import './client/m.js';\n", label);
      assert.notEqual(r.headers.get('etag'), etag, label);
      etag = r.headers.get('etag');
    }
  }
  // the module's own tag is its own
  const own = (await get('/client/deep/m.js')).headers.get('etag');
  assert.notEqual(own, etag);
});
