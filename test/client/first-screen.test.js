// The title screen's start stays small: what app.js imports statically (and
// so what the browser fetches and runs before the title can be drawn) is the
// title's own set, plus the modules not yet moved behind `import()`, listed
// below so the list can only shrink.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { importsOf, moduleGraph, eagerModules } from '../../tools/import-graph.js';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'public');

// What the title needs to be drawn, guest or signed in: the core state and
// its texts (with the Thai line breaks they are drawn with), the patcher (with its focused-field keeper), the title screen, the boot with its sign-in return
// and account load, and the small drawing
// helpers the title uses (faces and icons, the page chrome, the overlay roots,
// the hook table), the loader of what comes later and the effects' settings
// the page reads from its first frame.
const TITLE_SET = [
  'app.js',
  'client/core.js',
  'i18n.js',
  'client/thai.js',
  // the reviewed line breaks of the game's Thai, which the Thai title is drawn with
  'client/thai-runs.js',
  'client/render.js',
  'client/morph.js',
  'client/fieldhold.js',
  'client/pagelist.js',
  'client/screens/title.js',
  'client/boot.js',
  'client/auth.js',
  'client/api.js',
  'client/hooks.js',
  // the view state's owner: the title's Play menu and the page changes replace it
  'client/view.js',
  'client/roots.js',
  'client/faces.js',
  'client/routes.js',
  'game/cosmetics.js',
  // what a name may hold: the name prompt of a first sign-in, over the title, cleans what is typed
  'game/names.js',
  'client/parts.js',
  // the whole style sheet's loader: the title starts with its own sheet and brings the whole one after its frame
  'client/sheet.js',
  // waiting for the title's frame to be drawn: the warm-up and the audio
  'client/frames.js',
  // where the scrollers stand, kept for the redraw
  'client/scrolls.js',
  // the rest of a page left alone: the title's stickers bob until it comes
  'client/rest.js',
  'fx-settings.js',
  'tutorial-texts.js',
];

// Still imported at start although the title does not need them.
const NOT_YET_LAZY = [
  'cardtext.js',
  'client/account/corner.js',
  'client/account/inventory.js',
  'client/account/profile.js',
  'client/account/quests.js',
  'client/account/settings.js',
  'client/account/whatsnew.js',
  'client/actions.js',
  'client/desktop.js',
  'client/input.js',
  'client/listbox.js',
  'client/moves.js',
  'client/music.js',
  'client/notices.js',
  'client/protocol.js',
  'client/matchmaking.js',
  'client/refusals.js',
  'client/room.js',
  'client/session.js',
  'client/socket.js',
  'client/pieces/cards.js',
  'client/screens/chat.js',
  'client/pieces/handbook.js',
  'client/screens/pages.js',
  // split from the table's dialogs: the enlarged card the menu pages draw
  'client/pieces/zoom.js',
  'client/social/friends.js',
  'client/social/party.js',
  'client/social/deploy.js',
  'client/sound.js',
  'client/tilt.js',
  'game/engine.js',
  'legal.js',
  'sfx.js',
];

test('app.js imports statically only what the title needs, and the list of modules still to move only shrinks', () => {
  const { modules, outside } = moduleGraph(ROOT, 'app.js');
  assert.deepEqual(outside, [], 'every import is a file of the web root');
  const eager = eagerModules(modules, 'app.js');
  const allowed = new Set([...TITLE_SET, ...NOT_YET_LAZY]);
  const extra = [...eager.keys()].filter((f) => !allowed.has(f)).map((f) => `${f} (imported by ${eager.get(f)})`);
  assert.deepEqual(extra, [], 'modules the title does not need, imported before it is drawn');
  const moved = NOT_YET_LAZY.filter((f) => !eager.has(f));
  assert.deepEqual(moved, [], 'no longer imported at start: take them off NOT_YET_LAZY');
  for (const f of TITLE_SET) assert.ok(eager.has(f), `${f} is part of the title's start`);
});

test('every module the client can load, at start or later, is a file of the web root', () => {
  // The desktop build embeds the whole web root and the service worker answers
  // every plain GET of the site's own files, so a file here is in both.
  const { modules, outside } = moduleGraph(ROOT, 'app.js');
  assert.deepEqual(outside, []);
  assert.ok(modules.has('game/engine.js') && modules.has('tutorial.js') && modules.has('fx.js'));
});

test('the import reader tells static imports from imports on first need, and skips comments', () => {
  const cases = [
    ["import { a, b } from './x.js';", ['./x.js'], []],
    ["import * as FX from '../fx-look.js';\nimport D, { e } from \"./d.js\"", ['../fx-look.js', './d.js'], []],
    ["import './side.js';", ['./side.js'], []],
    ["export { a } from './re.js';\nexport * from './all.js';", ['./re.js', './all.js'], []],
    ["import {\n  a,\n  b,\n} from './multi.js';", ['./multi.js'], []],
    ["const m = await import('./late.js');\nimport('./other.js').then(f);", [], ['./late.js', './other.js']],
    ["// import { a } from './commented.js';\n/* import('./also.js') */ const s = 'import x from \"./str.js\"';", [], []],
    ['const meta = import.meta.url;', [], []],
  ];
  for (const [src, statics, dynamics] of cases) {
    assert.deepEqual(importsOf(src), { statics, dynamics }, src);
  }
});
