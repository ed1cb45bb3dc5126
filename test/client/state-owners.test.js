// Every field of the client state has one module that writes it; the scan is
// tools/state-owners.js (run it by hand for the whole table).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { ownerTable, scanOwners } from '../../tools/state-owners.js';

test('each client state field has one writing module', () => {
  const { rows } = ownerTable();
  const shared = Object.fromEntries(rows.filter((r) => r.modules.length > 1).map((r) => [r.field, [...r.modules].sort()]));
  assert.deepEqual(shared, {});
  // the table covers every declared field, the room visit's included
  const fields = new Set(rows.map((r) => r.field));
  for (const f of ['room', 'ui', 'session', 'session.logSeen', 'session.moved', 'me', 'tut', 'social', 'profileEdit']) {
    assert.ok(fields.has(f), f);
  }
});

test('the scan: what counts as a write, what does not, and what it cannot judge', () => {
  const root = mkdtempSync(path.join(tmpdir(), 'owners-'));
  try {
    mkdirSync(path.join(root, 'client'));
    writeFileSync(
      path.join(root, 'client/core.js'),
      'export function freshSession() {\n  return {\n    g: 0,\n  };\n}\n\nexport const S = {\n  a: 0,\n  session: freshSession(),\n};\n',
    );
    const lines = [
      ["import { S as St, t } from './core.js';", null],
      ['St.a = 1;', 'a'],
      ['St.b += 2;', 'b'],
      ['St.c++;', 'c'],
      ['--St.c2;', 'c2'],
      ['delete St.d.x;', 'd'],
      ['St.e.push(1);', 'e'],
      ['Object.assign(St.f, { y: 1 });', 'f'],
      ['St.session.g = 1;', 'session.g'],
      ["St['h'] = 1;", 'h'],
      ['St.i ??= 1;', 'i'],
      ['if (St.j == 1 || St.j === 2 || St.j => 3) t(St.k);', null],
      ['St.m?.push(1);', 'm'],
      ['St.n.q.r(); const v = St.o.length;', null],
      ['function f() {\n  const u = St.ui;\n  u.p = 2;\n}', 'ui.p'],
      ['const u = 3; u.z = 1;', null],
      ['keep(St);', null],
      ["const s = 'St.w = 1'; // St.x = 1", null],
    ];
    writeFileSync(path.join(root, 'client/mod.js'), lines.map(([l]) => l).join('\n') + '\n');
    const { writes, unseen, aliased } = scanOwners(root);
    const want = lines.map(([, f]) => f).filter((f) => f != null).sort();
    assert.deepEqual([...writes.keys()].sort(), want);
    for (const f of want) assert.deepEqual([...(writes.get(f)?.keys() ?? [])], ['client/mod.js'], f);
    assert.deepEqual(aliased.map((u) => u.line), [lines.findIndex(([l]) => l.includes('u.p')) + 3]);
    assert.deepEqual(unseen.map((u) => u.what), ['St handed on whole']);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});

test("the scan counts writes into the effects' settings, however the module reaches them", () => {
  const root = mkdtempSync(path.join(tmpdir(), 'owners-fx-'));
  try {
    mkdirSync(path.join(root, 'client'));
    writeFileSync(path.join(root, 'client/core.js'), 'export function freshSession() {\n  return {\n  };\n}\n\nexport const S = {\n};\n');
    writeFileSync(path.join(root, 'fx-settings.js'), 'export const settings = { lite: false };\nexport function level() {\n  settings.lite = true;\n}\n');
    writeFileSync(path.join(root, 'fx.js'), "import { settings } from './fx-settings.js';\nexport const k = () => settings.pace;\n");
    writeFileSync(
      path.join(root, 'client/a.js'),
      ["import * as FX from '../fx-look.js';", 'FX.settings.back = 1;', 'const p = FX.settings.pace;', 'FX.box(1);'].join('\n') + '\n',
    );
    writeFileSync(path.join(root, 'client/b.js'), ["import * as F from '../fx.js';", 'const { settings, add } = F;', 'settings.zoom = 2;', 'settings.back ??= 3;'].join('\n') + '\n');
    writeFileSync(path.join(root, 'client/c.js'), ["import { settings as fxs } from '../fx-settings.js';", 'fxs.trail = true;', 'Object.assign(fxs, { pace: 2 });'].join('\n') + '\n');
    const { writes, unseen } = scanOwners(root);
    const got = Object.fromEntries([...writes].map(([f, by]) => [f, Object.fromEntries(by)]));
    assert.deepEqual(got, {
      'FX.settings.lite': { 'fx-settings.js': [3] },
      'FX.settings.back': { 'client/a.js': [2], 'client/b.js': [4] },
      'FX.settings.zoom': { 'client/b.js': [3] },
      'FX.settings.trail': { 'client/c.js': [2] },
    });
    assert.deepEqual(unseen.map((u) => `${u.file}:${u.line}`), ['client/c.js:3']);
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});
