// Every rule of the real style sheet styles something the client really draws:
// the page is driven through its screens (the screenshot script's drivers),
// then the table, effect, dialog and tutorial states they do not reach, and
// each selector is looked for on every drawn screen (selector-walk.js). A rule
// that matches nothing is dead, or its markup uses another name. The same walk
// checks that drawing writes nothing into the client state. The walk is cut in
// shards (selector-states.js): this file walks the screens' shard, the others
// are walked beside it (style-selectors-*.test.js), and this walk judges the
// sheet on what all of them matched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { SHARDS, STATES } from './selector-states.js';
import { walkShard, keepHits, hitsOf } from './selector-walk.js';

const standIn = pageSuite({ args: ['--bot-ms', '0'] });

// Rules for states these screens do not reach, each with why.
// A release build names a community and a support link (legal.js); this one names none.
const NO_LINK = 'drawn only when the build names a community or support link; this build names none';
const ALLOW = [
  { sel: '.discord-btn', why: NO_LINK },
  { sel: '.discord-btn svg', why: NO_LINK },
  { sel: '.discord-btn span', why: NO_LINK },
  { sel: '.title-top .discord-btn', why: NO_LINK },
  { sel: '.legal-page a', why: NO_LINK },
  { sel: '.support-label .heart', why: NO_LINK },
];

// Class names the sheet styles that the markup once drew under other names.
const MENDED = ['.q-note', '.friend-title', '.emote-hint', '.ep-label', '.void-cells .cell', '.dd-btn .dd-chev'];

test('the style sheet against every drawn screen and the game\'s states', async (t) => {
  const sharded = Object.values(SHARDS).flatMap((s) => s.states);
  assert.deepEqual([...sharded].sort(), STATES.map((s) => s.name).sort(), 'every state is walked in one shard');
  const { rules, bare, matched, missed, walked, errors, wrote, names } = await walkShard(standIn, 'screens');
  assert.ok(rules.length > 500, `the page loads the style sheet's rules (${rules.length})`);
  assert.deepEqual(missed, [], 'every screen is drawn');
  assert.deepEqual(errors, []);

  // what the other shards matched counts too: each one running beside this one, else
  // its last run on this code, else a walk of it here
  const runs = { screens: { matched, walked, missed, errors, wrote, names } };
  for (const id of Object.keys(SHARDS).filter((id) => id !== 'screens')) {
    runs[id] = await hitsOf(id);
    if (!runs[id]) {
      runs[id] = await walkShard(standIn, id);
      keepHits(id, runs[id]);
    }
    assert.deepEqual([...runs[id].missed, ...runs[id].errors], [], `the ${id} shard's walk`);
  }
  // the account and social pages' walk is not asked for the class names below
  const ownHits = new Set(Object.keys(runs).flatMap((id) => (SHARDS[id].pages ? [] : [...runs[id].matched])));
  const hit = new Set(Object.values(runs).flatMap((r) => [...r.matched]));
  const dead = rules.filter((r) => !hit.has(r.bare)).map((r) => r.sel);
  const allowed = new Set(ALLOW.map((a) => a.sel));
  const unexplained = [...new Set(dead.filter((s) => !allowed.has(s)))];
  console.log(`${hit.size} of ${bare.length} selectors match a drawn screen (${ownHits.size} outside the account pages' walk); ${unexplained.length} match nothing:\n  ` + unexplained.join('\n  '));

  await t.test('drawing writes no client state in any of these states', () => {
    for (const [id, r] of Object.entries(runs)) assert.deepEqual(r.wrote, [], `the ${id} shard`);
  });
  await t.test('every state is walked to its end', () => {
    for (const [id, r] of Object.entries(runs)) assert.deepEqual(r.walked, SHARDS[id].states, `the ${id} shard`);
  });
  await t.test('players\' names tell them apart on every screen and in every state', () => {
    for (const [id, r] of Object.entries(runs)) assert.deepEqual(r.names, [], `the ${id} shard`);
  });
  await t.test('the markup draws the class names the sheet styles', () => {
    assert.deepEqual(MENDED.filter((s) => !ownHits.has(s)), []);
  });
  await t.test('an allowed rule is still in the sheet and still undrawn', () => {
    assert.ok(ALLOW.length <= 12);
    assert.deepEqual(ALLOW.map((a) => a.sel).filter((s) => !dead.includes(s)), []);
  });
  await t.test('every rule matches something drawn, or is allowed with why', () => {
    assert.deepEqual(unexplained, []);
  });
});
