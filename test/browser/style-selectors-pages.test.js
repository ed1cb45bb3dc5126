// The selector check's second walk, beside the first (style-selectors.test.js):
// a signed-in page through the account, social and desktop pages' inner states.
// What it matches counts for the whole check, which the first walk judges once
// this one has ended; drawing writes nothing here either.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { PAGE_STATES } from './selector-states.js';
import { walkPages, walking, keepHits } from './selector-walk.js';

const standIn = pageSuite({ args: ['--bot-ms', '0'] });

test('the style sheet against the account, social and desktop states', async (t) => {
  walking('pages');
  // a state whose wait never comes fails the walk, naming the state and what it waited for
  const { rules, matched, walked, errors, wrote } = await walkPages(standIn);
  assert.ok(rules.length > 500, `the page loads the style sheet's rules (${rules.length})`);
  assert.deepEqual(errors, []);
  keepHits('pages', matched);
  console.log(`${matched.size} selectors match in this walk`);
  await t.test('drawing writes no client state in any of these states', () => {
    assert.deepEqual(wrote, []);
  });
  await t.test('every page state is walked to its end', () => {
    assert.deepEqual(walked, PAGE_STATES);
  });
});
