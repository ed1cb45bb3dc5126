// The page asks for every module of the title's start at once: its module
// preloads are exactly what app.js imports statically, at any depth, read
// from the modules themselves. After an import changes, the test says to run
// the tool that writes them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { PAGE, WEB_ROOT, preloadList, pagePreloadList, preloadsIn, withPreloads } from '../../tools/modulepreload.js';

test("the page preloads every module of the title's start, and nothing else", () => {
  const html = readFileSync(PAGE, 'utf8');
  const want = preloadList();
  assert.deepEqual(preloadsIn(html, 'title'), want, 'public/index.html is out of date: run node tools/modulepreload.js');
  for (const href of want) assert.ok(existsSync(path.join(WEB_ROOT, href)), `${href} is a file of the web root`);
  const head = html.slice(0, html.indexOf('</head>'));
  assert.equal(preloadsIn(head, 'title').length, want.length, 'the preloads are in the head, found before the body is parsed');
  assert.ok(want.includes('/client/core.js') && want.includes('/i18n.js') && !want.includes('/fx.js'));
});

test("the menu pages' block holds what their part adds to the title's modules, and only that", () => {
  const html = readFileSync(PAGE, 'utf8');
  const pages = pagePreloadList();
  assert.deepEqual(preloadsIn(html, 'pages'), pages, 'public/index.html is out of date: run node tools/modulepreload.js');
  const title = new Set(preloadList());
  assert.deepEqual(pages.filter((m) => title.has(m)), [], 'nothing the title already asks for');
  // the part's own modules, the card part it needs, and what they import
  for (const m of ['/client/account/shop.js', '/client/social/friendspage.js', '/client/pieces/playercard.js']) assert.ok(pages.includes(m), m);
  assert.ok(!pages.includes('/client/screens/table.js'), "the room's part is not the pages'");
  assert.match(html, /<template id="page-modules" data-paths="\/shop \/decks \/profile \/friends \/quests">/);
});

test('the tool replaces its block in place and puts a missing one at the end of the head', () => {
  const bare = '<html><head><title>t</title></head><body></body></html>';
  const once = withPreloads(bare, ['/a.js', '/b.js']);
  assert.deepEqual(preloadsIn(once), ['/a.js', '/b.js']);
  assert.ok(once.indexOf('modulepreload') < once.indexOf('</head>'));
  const again = withPreloads(once, ['/c.js']);
  assert.deepEqual(preloadsIn(again), ['/c.js']);
  assert.equal(withPreloads(again, ['/c.js']), again, 'made again from the same graph, the page is unchanged');
  assert.throws(() => withPreloads('<html><body></body></html>', ['/a.js']), /no <\/head>/);
  // the second block keeps to its own markers and template
  const both = withPreloads(again, ['/p.js'], 'pages');
  assert.deepEqual([preloadsIn(both, 'title'), preloadsIn(both, 'pages')], [['/c.js'], ['/p.js']]);
  assert.deepEqual(preloadsIn(withPreloads(both, ['/q.js'], 'pages'), 'title'), ['/c.js']);
});
