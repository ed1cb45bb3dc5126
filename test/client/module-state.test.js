// The state the client keeps outside S: each module-level binding that
// changes is written by its own module only, and never while drawing unless
// it is the view's own (a cache, what is drawn where, its timers, the focus).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { scanModuleState, stateProblems } from '../../tools/module-state.js';

test("the client's module state is its modules' own, and drawing writes none of it", () => {
  const scan = scanModuleState();
  assert.deepEqual(stateProblems(scan), []);
  // the scan sees the bindings that hold the client's running state
  const keys = new Set(scan.state.map((s) => s.key));
  for (const k of ['client/moves.js#backlog', 'client/moves.js#holds', 'client/moves.js#lockRanOut', 'client/choreography.js#cur', 'client/music.js#ctx', 'client/notices.js#toastTimer']) {
    assert.ok(keys.has(k), k);
  }
  assert.ok(scan.drawing.has('client/render.js#render') && scan.drawing.has('client/screens/title.js#home'), 'the drawing entries reach the screens');
});

/** Scans a small web root made of `files` (path → source). */
function scanOf(files) {
  const root = mkdtempSync(path.join(tmpdir(), 'module-state-'));
  try {
    for (const [file, src] of Object.entries(files)) {
      mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
      writeFileSync(path.join(root, file), src);
    }
    const scan = scanModuleState(root);
    return { scan, problems: stateProblems(scan) };
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
}

test('the scan: which bindings are state, who writes them, and what drawing reaches', () => {
  const { scan, problems } = scanOf({
    'app.js': [
      "import { setHooks } from './client/hooks.js';",
      "import { later } from './client/later.js';",
      'setHooks({ later });',
      'const PARTS = {',
      "  room: async () => {",
      "    const [t] = await Promise.all([import('./client/table.js')]);",
      '    return { game: t.game };',
      '  },',
      '};',
      '',
    ].join('\n'),
    'client/hooks.js': 'export const hooks = {};\nexport function setHooks(h) {\n  Object.assign(hooks, h);\n}\n',
    'client/a.js': [
      "import { hooks } from './hooks.js';",
      "import { part } from './parts.js';",
      'let count = 0;',
      'let label;',
      'export const list = [];',
      'export const TABLE = { a: 1 };',
      '// @view a cache of what was drawn',
      'const seen = new Map();',
      'let untouched = 1;',
      'export function bump() {',
      '  count++;',
      "  label = 'x';",
      '}',
      'export function render(count) {',
      '  count = 2;',
      '  const t = { label: 1 };',
      "  const s = 'label = 3';",
      '  seen.set(1, 2);',
      '  hooks.later();',
      "  part('room')?.game();",
      '  return helper() + untouched;',
      '}',
      'function helper() {',
      '  return TABLE.a;',
      '}',
      '',
    ].join('\n'),
    'client/later.js': "let n = 0;\nexport function later() {\n  n += 1;\n}\n",
    'client/table.js': "let drawn = 0;\nexport function game() {\n  drawn = 1;\n}\n",
    'client/b.js': "import { list, TABLE } from './a.js';\nexport function add(x) {\n  list.push(x);\n  return TABLE.a;\n}\n",
    'client/parts.js': 'export function part(name) {\n  return null;\n}\n',
  });
  const state = Object.fromEntries(scan.state.map((s) => [s.key, [...new Set(s.writes.map((w) => `${w.file} ${w.fn}`))].sort()]));
  assert.deepEqual(state, {
    'client/a.js#count': ['client/a.js bump'],
    'client/a.js#label': ['client/a.js bump'],
    'client/a.js#list': ['client/b.js add'],
    'client/a.js#seen': ['client/a.js render'],
    'client/a.js#untouched': [],
    'client/later.js#n': ['client/later.js later'],
    'client/table.js#drawn': ['client/table.js game'],
  });
  for (const fn of ['client/a.js#render', 'client/a.js#helper', 'client/later.js#later', 'client/table.js#game']) assert.ok(scan.drawing.has(fn), `${fn} is reached from render`);
  assert.ok(!scan.drawing.has('client/a.js#bump'), 'bump is not drawing');
  const said = (re) => problems.filter((p) => re.test(p)).length;
  assert.equal(said(/^client\/b\.js:3 writes list of client\/a\.js \(push in add\)/), 1, problems.join('\n'));
  assert.equal(said(/^client\/later\.js:3 writes n while drawing \(later, reached by a\.js render → later\.js later\)/), 1, problems.join('\n'));
  assert.equal(said(/^client\/table\.js:3 writes drawn while drawing/), 1, problems.join('\n'));
  assert.equal(problems.length, 3, problems.join('\n'));
});
