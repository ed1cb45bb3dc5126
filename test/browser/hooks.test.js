// The hook table: which hooks the loaded page still leaves at their defaults,
// and setHooks refusing what is not a hook.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { UNWIRED } from './hooks-unwired.js';

const standIn = pageSuite({ reset: false });

test('the loaded page leaves exactly the listed hooks unwired', async () => {
  const { page, context, errors } = await standIn.open();
  const left = await page.evaluate(async () => (await import('/client/hooks.js')).unwiredHooks());
  assert.deepEqual(errors, []);
  // a hook wired since the list was written: remove its name from hooks-unwired.js
  assert.deepEqual([...left].sort(), [...UNWIRED].sort());
  await context.close();
});

test('setHooks refuses unknown names and values that are not functions, and changes nothing then', async () => {
  const { hooks, setHooks, unwiredHooks } = await import('../../public/client/hooks.js');
  const before = { ...hooks };
  const bad = [
    [{ rendr: () => {} }, /no hook named rendr/],
    [{ constructor: () => {} }, /no hook named constructor/],
    [JSON.parse('{"__proto__": 1}'), /no hook named __proto__/],
    [{ render: 'draw' }, /render is not a function/],
    [{ showBubble: () => {}, nope: () => {} }, /no hook named nope/],
  ];
  for (const [fns, re] of bad) assert.throws(() => setHooks(fns), re, JSON.stringify(Object.keys(fns)));
  assert.deepEqual({ ...hooks }, before);
  assert.throws(() => {
    // @ts-ignore: the table is sealed
    hooks.extra = () => {};
  }, TypeError);

  const seen = [];
  setHooks({ showBubble: (x) => seen.push(x) });
  hooks.showBubble('hi');
  assert.deepEqual(seen, ['hi']);
  assert.ok(!unwiredHooks().includes('showBubble'));
  assert.ok(unwiredHooks().includes('render'));
});
