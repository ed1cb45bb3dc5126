// The fast checks' graph rules: which import graphs hold a circle, and which
// folder a client module counts in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { circles, layerOf, marks } from '../../tools/check.js';

const graph = (pairs) => {
  const g = new Map();
  for (const [a, b] of pairs) {
    if (!g.has(a)) g.set(a, new Set());
    if (b != null) g.get(a).add(b);
  }
  return g;
};

test('circles: the parts of an import graph that import each other', () => {
  const cases = [
    { name: 'a chain', pairs: [['a', 'b'], ['b', 'c'], ['c', null]], want: [] },
    { name: 'two modules both ways', pairs: [['a', 'b'], ['b', 'a']], want: [['a', 'b']] },
    { name: 'a long way round, beside a chain', pairs: [['a', 'b'], ['b', 'c'], ['c', 'a'], ['c', 'd'], ['d', null]], want: [['a', 'b', 'c']] },
    { name: 'two apart', pairs: [['a', 'b'], ['b', 'a'], ['x', 'y'], ['y', 'x'], ['b', 'x']], want: [['a', 'b'], ['x', 'y']] },
    { name: 'a diamond', pairs: [['a', 'b'], ['a', 'c'], ['b', 'd'], ['c', 'd'], ['d', null]], want: [] },
  ];
  for (const c of cases) assert.deepEqual(circles(graph(c.pairs)).sort(), c.want, c.name);
});

test('layerOf: a folder below client/ counts whole, a file of client/ alone', () => {
  assert.equal(layerOf('client/screens/table.js'), 'client/screens/');
  assert.equal(layerOf('client/account/shop.js'), 'client/account/');
  assert.equal(layerOf('client/core.js'), 'client/core.js');
  assert.equal(layerOf('fx.js'), 'fx.js');
});

test('every control of the client is wired: its table reaches the input listeners, its name a handler, and no module listens for clicks itself', async () => {
  const { wiring } = await import('../../tools/check.js');
  assert.deepEqual(await wiring(), []);
});

test('the client imports in no circle, among its modules or its folders taken whole', async () => {
  const { imports } = await import('../../tools/check.js');
  assert.deepEqual(imports(), []);
});

test('marks: an outline written in two modules is named once per pair; numbers and text are not outlines', () => {
  const LOGO = 'M107.7 8.07A105.15 105.15 0 0 0 81.47 0a72.06 72.06 0 0 0-3.36 6.83Z';
  const cases = [
    { name: 'one module', files: { 'a.js': `const P = '${LOGO}';` }, want: 0 },
    { name: 'two modules', files: { 'a.js': `const P = '${LOGO}';`, 'b.js': `x('<svg><path d="${LOGO}"/></svg>')` }, want: 1 },
    { name: 'two outlines, one pair', files: { 'a.js': `'${LOGO}' + '${LOGO.slice(0, 40)} 1 2 3 4'`, 'b.js': `'${LOGO}' + '${LOGO.slice(0, 40)} 1 2 3 4'` }, want: 1 },
    { name: 'the same sentence', files: { 'a.js': "t('Check your internet connection and try again.')", 'b.js': "t('Check your internet connection and try again.')" }, want: 0 },
    { name: 'the same long number', files: { 'a.js': "'1234567890 1234567890 1234567890 1234567890'", 'b.js': "'1234567890 1234567890 1234567890 1234567890'" }, want: 0 },
  ];
  for (const c of cases) {
    const got = marks(new Map(Object.entries(c.files)));
    assert.equal(got.length, c.want, `${c.name}: ${got.join('; ')}`);
  }
  assert.deepEqual(marks(), [], 'the client draws each mark from one module');
});

test('a function has one path: none is wired as a hook that no caller needs and imported directly besides', async () => {
  const { hookPaths } = await import('../../tools/check.js');
  assert.deepEqual(hookPaths(), []);
});

test("layers: imports run down the guide's rows, and every client module is in one", async () => {
  const { layerRows, layerOrder } = await import('../../tools/check.js');
  const guide = [
    '# x',
    '## The layers',
    'From the top down:',
    '',
    '| layer | what |',
    '|---|---|',
    '| `app.js`, `client/render.js` | top |',
    '| `client/screens/` | screens, and `S` named in passing |',
    '| `client/core.js`, `client/faces.js` | bottom |',
    '',
    '## Next',
    '| `client/other.js` | not a layer row |',
  ].join('\n');
  const rows = layerRows(guide);
  assert.deepEqual(rows, [['app.js', 'client/render.js'], ['client/screens/'], ['client/core.js', 'client/faces.js']]);
  const cases = [
    { name: 'downward and sideways', pairs: [['app.js', 'client/render.js'], ['client/render.js', 'client/screens/a.js'], ['client/screens/a.js', 'client/screens/b.js'], ['client/screens/b.js', 'client/core.js'], ['client/core.js', 'i18n.js']], want: [] },
    { name: 'a screen importing the redraw', pairs: [['client/screens/a.js', 'client/render.js']], want: [/^client\/screens\/a\.js imports client\/render\.js, a layer above its own/] },
    { name: 'the core importing a screen', pairs: [['client/core.js', 'client/screens/a.js']], want: [/^client\/core\.js imports client\/screens\/a\.js/] },
    { name: 'a module outside client/ importing one in it', pairs: [['fx.js', 'client/core.js']], want: [/^fx\.js imports client\/core\.js, a layer above its own \(client\/core\.js, client\/faces\.js over the modules outside client\/\)/] },
    { name: 'a module in no row', pairs: [['client/new.js', 'client/core.js']], want: [/^client\/new\.js is in no layer/] },
  ];
  for (const c of cases) {
    const edges = new Map();
    for (const [a, b] of c.pairs) {
      if (!edges.has(a)) edges.set(a, new Set());
      edges.get(a).add(b);
    }
    const got = layerOrder(rows, edges);
    assert.equal(got.length, c.want.length, `${c.name}: ${got.join('; ')}`);
    c.want.forEach((re, i) => assert.match(got[i], re, c.name));
  }
});

test("the client's imports run down the layers of docs/client-modules.md", async () => {
  const { layers } = await import('../../tools/check.js');
  assert.deepEqual(layers(), []);
});

test('action names: a computed data-act is followed to every value it can take, or said to be lost', async () => {
  const { actionNames } = await import('../../tools/action-names.js');
  const { mkdtempSync, mkdirSync, writeFileSync, rmSync } = await import('node:fs');
  const { tmpdir } = await import('node:os');
  const path = await import('node:path');
  const files = {
    'client/a.js': [
      "import { esc } from './core.js';",
      "const plain = () => '<button data-act=\"open\">';",
      "export const picked = (pick) => `<b data-act=\"${pick ? 'pick' : 'zoom'}\">`;",
      'function invite(kind) {',
      "  const act = kind === 'room' ? 'roomJoin' : 'partyJoin';",
      '  return `<i data-act="${act}">`;',
      '}',
      'export function chip(act, label) {',
      '  return `<u data-act="${esc(act)}">${label}</u>`;',
      '}',
      "const row = chip('level', 'x') + [1, 2].map((n) => chip('size', n)).join('');",
      'function tiles(act) {',
      "  return chip(act, 'y');",
      '}',
      "const t = tiles('emoteToggle') + tiles(prefer ?? 'backPick');",
      'const q = (doc, type) => doc.querySelector(`[data-act="${type}"]`);',
      'function lost(kind) {',
      '  return `<p data-act="${kind}Join">` + `<s data-act="${String(kind)}">`;',
      '}',
      "el.setAttribute('data-act', 'stay');",
      '',
    ].join('\n'),
    'client/b.js': "import { chip as button } from './a.js';\nexport const b = button('roomMode', 'z');\n",
  };
  const root = mkdtempSync(path.join(tmpdir(), 'action-names-'));
  try {
    for (const [f, src] of Object.entries(files)) {
      mkdirSync(path.dirname(path.join(root, f)), { recursive: true });
      writeFileSync(path.join(root, f), src);
    }
    const found = actionNames(root, Object.keys(files));
    const at = (line) => found.filter((x) => x.file === 'client/a.js' && x.line === line).map((x) => ({ names: [...x.names].sort(), lost: x.lost }));
    assert.deepEqual(at(2), [{ names: ['open'], lost: [] }], 'a literal');
    assert.deepEqual(at(3), [{ names: ['pick', 'zoom'], lost: [] }], 'a ternary of names');
    assert.deepEqual(at(6), [{ names: ['partyJoin', 'roomJoin'], lost: [] }], 'a local set from a ternary');
    assert.deepEqual(
      at(9),
      [{ names: ['backPick', 'emoteToggle', 'level', 'roomMode', 'size'], lost: ['prefer'] }],
      "a parameter, through every call, another module's and a caller's own parameter included; a branch it cannot follow is named",
    );
    assert.deepEqual(at(16), [{ names: [], lost: ['type (a parameter of q, which nothing calls)'] }], 'a selector whose name is never given');
    assert.deepEqual(
      at(18),
      [
        { names: [], lost: ['${kind}Join'] },
        { names: [], lost: ['kind (a parameter of lost, which nothing calls)'] },
      ],
      'a name built around an expression is not one it follows',
    );
    assert.deepEqual(at(20), [{ names: ['stay'], lost: [] }], 'setAttribute');
  } finally {
    rmSync(root, { recursive: true, force: true });
  }
});
