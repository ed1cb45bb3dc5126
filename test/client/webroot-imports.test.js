// The web root is what the site serves and the desktop program carries: its
// modules import only each other and node's built-ins (the command-line
// simulator), never the stand-in, the tools or the tests beside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { importsOf } from '../../tools/import-graph.js';

const PUBLIC = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'public');

function jsUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? jsUnder(p) : e.name.endsWith('.js') ? [p] : [];
  });
}

/** What `spec`, imported by `file`, reaches outside the web root, or null. */
function outside(file, spec) {
  if (spec.startsWith('node:')) return null;
  // a root-relative path is the site's own address
  const to = spec.startsWith('/') ? path.join(PUBLIC, spec) : spec.startsWith('.') ? path.resolve(path.dirname(file), spec) : null;
  if (to == null) return `a package (${spec})`;
  return to.startsWith(PUBLIC + path.sep) ? null : path.relative(PUBLIC, to);
}

test('the web root imports nothing from outside it', () => {
  const bad = [];
  for (const file of jsUnder(PUBLIC)) {
    const { statics, dynamics } = importsOf(readFileSync(file, 'utf8'));
    for (const spec of [...statics, ...dynamics]) {
      const out = outside(file, spec);
      if (out) bad.push(`${path.relative(PUBLIC, file)} imports ${spec}: ${out}`);
    }
  }
  assert.deepEqual(bad, []);
});

test('outside: what leaves the root and what stays', () => {
  const sim = path.join(PUBLIC, 'game', 'sim.js');
  const cases = [
    ['./weekly.js', null],
    ['../client/core.js', null],
    ['/client/core.js', null],
    ['node:assert/strict', null],
    ['../../devserver/weekly.js', '../devserver/weekly.js'],
    ['../../test/wait.js', '../test/wait.js'],
    ['ws', 'a package (ws)'],
  ];
  for (const [spec, want] of cases) assert.equal(outside(sim, spec), want, spec);
});
