// The one module the page loads and the composition root: it runs the core's
// start-up, mounts the overlay roots, starts the page-long listeners, wires
// the hooks that go upward into drawing and presentation, and boots last.
// Importing any other module has no side effects; start-up work runs here.
import { initCore } from './client/core.js';
import { mountRoots } from './client/roots.js';
import { setHooks } from './client/hooks.js';
import { startRoomWatch } from './client/room.js';
import { startRoutes } from './client/routes.js';
import { render, renderLog, renderSending, glideHome, showReconnecting, partArrived } from './client/render.js';
import { boot } from './client/boot.js';
import { initMusic } from './client/music.js';
import { startInput, addTables } from './client/input.js';
import { SCREEN_ACTS, SCREEN_PICKS, SCREEN_FORMS, SCREEN_INPUTS } from './client/actions.js';
import { startTimers, interrupted } from './client/notices.js';
import { startQueueWatch } from './client/matchmaking.js';
import { startDesktop, updateForced } from './client/desktop.js';
import { renderEmotes, invOpen, invClose, startEmotes, dropAvatarPick, dropInventory } from './client/account/inventory.js';
import { startTilt } from './client/tilt.js';
import { startRest } from './client/rest.js';
import { showBubble, startChat, syncChat } from './client/screens/chat.js';
import { watchScrolls } from './client/scrolls.js';
import { loadQuests, startQuests } from './client/account/quests.js';
import { loadChanges, renderSignIn } from './client/account/whatsnew.js';
import { startSettings, renderSettings } from './client/account/settings.js';
import { codeTag, loadedTag } from './client/social/deploy.js';
import {
  connectSocial,
  syncStatus,
  startSocialWatch,
  dropSocial,
  dropFriendCard,
  takeInvite,
  dropExpiredInvites,
} from './client/social/friends.js';
import { showInvites } from './client/social/party.js';
import { renderNameAsk, openNameAsk, startNameAsk, dropProfileEdit, foldDelete } from './client/account/profile.js';
import { forgetAccount } from './client/api.js';
import { startParts, warmParts, need, part } from './client/parts.js';
import { loadSheet } from './client/sheet.js';

/**
 * The control tables of modules a part loaded, for addTables: each module's
 * ACTS, PICKS, FORMS and INPUTS, whichever it has, under the name given.
 * @param {Object<string, any>} mods
 */
function tablesOf(mods) {
  const out = { acts: [], picks: [], forms: [], inputs: [] };
  for (const [name, m] of Object.entries(mods)) {
    if (m.ACTS) out.acts.push([name, m.ACTS]);
    if (m.PICKS) out.picks.push([name, m.PICKS]);
    if (m.FORMS) out.forms.push([name, m.FORMS]);
    if (m.INPUTS) out.inputs.push([name, m.INPUTS]);
  }
  return out;
}

// What the title does not need, each loaded on first need and warmed after the
// first frame; a load wires what it brings before the part counts as there:
// every table of its modules (tablesOf), and the hooks it answers.
const PARTS = {
  // the whole style sheet: every other part draws with it
  sheet: () => loadSheet(),
  // the screen one tap away laid out ahead in idle moments (with the whole sheet's rules)
  ahead: async () => {
    const [ahead] = await Promise.all([import('./client/ahead.js'), need('sheet')]);
    return { layOutNext: ahead.layOutNext };
  },
  // another player's card, drawn over the table and over the friends page: each of those parts asks for it
  card: async () => {
    const [card] = await Promise.all([import('./client/pieces/playercard.js'), need('sheet')]);
    addTables(tablesOf({ playercard: card }));
    return card;
  },
  // the lobby, the table and its dialogs, its choreography and the effects under it
  room: async () => {
    const [lobby, table, dance, dialogs] = await Promise.all([
      import('./client/screens/lobby.js'),
      import('./client/screens/table.js'),
      import('./client/choreography.js'),
      import('./client/screens/dialogs.js'),
      need('card'),
    ]);
    addTables(tablesOf({ lobby, table }));
    setHooks({
      animate: dance.animate, lastHitOut: dance.lastHitOut, effects: dance.effects, cutShort: dance.cutShort, dropEffects: dance.dropEffects,
    });
    return { lobby: lobby.lobby, game: table.game, results: dialogs.winner, syncSpears: table.syncSpears, letGo: dance.letGo };
  },
  // the tutorial's invitation, guide and lesson game
  tutorial: async () => {
    const [tut] = await Promise.all([import('./client/screens/tutorial.js'), need('sheet')]);
    addTables(tablesOf({ tutorial: tut }));
    setHooks({ roomLeft: tut.dropTut });
    return tut;
  },
  // the account and social pages: the shop, the decks and their editor, the profile, the friends, the quests
  pages: async () => {
    const [shop, decks, profile, friends, quests] = await Promise.all([
      import('./client/account/shop.js'),
      import('./client/account/decks.js'),
      import('./client/account/profilepage.js'),
      import('./client/social/friendspage.js'),
      import('./client/account/questspage.js'),
      need('card'),
    ]);
    addTables(tablesOf({ shop, decks, profile, friends, questspage: quests }));
    // the modules whole: a page's row in PAGE_VIEWS (screens/pages.js) names what it draws
    return { shop, decks, profile, friends, quests };
  },
};

initCore();
mountRoots();
startParts(PARTS, partArrived);
startRoomWatch();
startRoutes();
startInput({ acts: SCREEN_ACTS, picks: SCREEN_PICKS, forms: SCREEN_FORMS, inputs: SCREEN_INPUTS });
startTimers();
startQueueWatch();
initMusic();
startTilt();
startRest();
startEmotes();
startChat();
watchScrolls();
startQuests();
startSettings();
startSocialWatch();
startNameAsk();

setHooks({ render, renderLog, renderSending, glideHome, showReconnecting });
setHooks({ interrupted });
setHooks({ updateForced });
setHooks({ codeTag, loadedTag });
setHooks({ connectSocial, syncStatus, showInvites });
// the invite cards are party.js's, the snapshot they come from the friends module's
setHooks({ takeInvite, dropExpiredInvites });
setHooks({ renderInv: renderEmotes, invOpen, invClose, showBubble, syncChat });
setHooks({ loadQuests, loadChanges, renderSignIn, renderNameAsk, renderSettings });
setHooks({ askName: openNameAsk });
// Each account page drops its own editor; these name the moments.
setHooks({
  pageLeft: (page) => {
    dropProfileEdit();
    // the account pages' editors open only once their part is there
    part('pages')?.profile.dropShowcaseEdit();
    if (page !== 'decks') part('pages')?.decks.dropDeckEdit();
    dropAvatarPick();
    dropFriendCard();
  },
  signedOut: () => {
    dropSocial();
    forgetAccount();
    part('pages')?.decks.dropDeckEdit();
    dropInventory();
  },
  closed: foldDelete,
});

// The desktop build's close hook, and its launch-time update check before the boot.
startDesktop();

// The boot runs last; what the title does not need follows while the page is idle.
boot();
warmParts(globalThis, ['sheet']);
