// Every rule of the real style sheet styles something the client really draws:
// the page is driven through its screens (the screenshot script's drivers),
// then the table, effect, dialog and tutorial states they do not reach, and
// each selector is looked for on every drawn screen (selector-walk.js). A rule
// that matches nothing is dead, or its markup uses another name. The same walk
// checks that drawing writes nothing into the client state. The account and
// social pages' states are walked beside it (style-selectors-pages.test.js);
// this walk judges the sheet on what both matched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { SHOTS } from '../../tools/screen-drivers.js';
import { STATES, PAGE_STATES } from './selector-states.js';
import { walk, walkPages, keepHits, hitsOf } from './selector-walk.js';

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
  const states = STATES.filter((s) => !PAGE_STATES.includes(s.name));
  const { rules, bare, matched, missed, errors, wrote } = await walk({ standIn, shots: SHOTS, states, email: 'selectors@test' });
  assert.ok(rules.length > 500, `the page loads the style sheet's rules (${rules.length})`);
  assert.deepEqual(missed, [], 'every screen is drawn');
  assert.deepEqual(errors, []);

  // what the pages' walk matched counts too: the one running beside this one, else
  // its last run on this code, else a walk of the pages here
  let pages = await hitsOf('pages');
  if (!pages) {
    const own = await walkPages(standIn);
    assert.deepEqual([...own.errors, ...own.wrote], [], 'the pages\' walk, walked here');
    pages = own.matched;
    keepHits('pages', pages);
  }
  const hit = new Set([...matched, ...pages]);
  const dead = rules.filter((r) => !hit.has(r.bare)).map((r) => r.sel);
  const allowed = new Set(ALLOW.map((a) => a.sel));
  const unexplained = [...new Set(dead.filter((s) => !allowed.has(s)))];
  console.log(`${hit.size} of ${bare.length} selectors match a drawn screen (${matched.size} in this walk); ${unexplained.length} match nothing:\n  ` + unexplained.join('\n  '));

  await t.test('drawing writes no client state in any of these states', () => {
    assert.deepEqual(wrote, []);
  });
  await t.test('the markup draws the class names the sheet styles', () => {
    assert.deepEqual(MENDED.filter((s) => !matched.has(s)), []);
  });
  await t.test('an allowed rule is still in the sheet and still undrawn', () => {
    assert.ok(ALLOW.length <= 12);
    assert.deepEqual(ALLOW.map((a) => a.sel).filter((s) => !dead.includes(s)), []);
  });
  await t.test('every rule matches something drawn, or is allowed with why', () => {
    assert.deepEqual(unexplained, []);
  });
});
