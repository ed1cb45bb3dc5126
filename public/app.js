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
import { startTimers, toast, turnBanner, interrupted, updateBlocked } from './client/notices.js';
import { startQueueWatch } from './client/queue.js';
import { startDesktop, updateForced } from './client/desktop.js';
import { renderEmotes, invOpen, invClose, startEmotes, dropAvatarPick, dropInventory } from './client/account/inventory.js';
import { startTilt } from './client/tilt.js';
import { showBubble, startChat } from './client/screens/chat.js';
import { loadQuests, startQuests } from './client/account/quests.js';
import { loadChanges, renderSignIn } from './client/account/whatsnew.js';
import { startSettings, renderSettings } from './client/account/settings.js';
import { codeTag, loadedTag } from './client/social/update.js';
import { connectSocial, syncStatus, startSocialWatch, dropSocial, dropFriendCard } from './client/social/friends.js';
import { showInvites } from './client/social/party.js';
import { renderNameAsk, openNameAsk, dropProfileEdit } from './client/account/profile.js';
import { startProfile, dropShowcaseEdit } from './client/account/profilepage.js';
import { dropDeckEdit } from './client/account/decks.js';
import { forgetAccount } from './client/api.js';
import { startParts, warmParts } from './client/parts.js';

// What the title does not need, each loaded on first need and warmed after the
// first frame; a load wires what it brings before the part counts as there.
const PARTS = {
  // the lobby, the table and its dialogs, its choreography and the effects under it
  room: async () => {
    const [lobby, table, dance] = await Promise.all([
      import('./client/screens/lobby.js'),
      import('./client/screens/table.js'),
      import('./client/choreography.js'),
    ]);
    addTables({ acts: [['lobby', lobby.ACTS], ['table', table.ACTS]], picks: [['lobby', lobby.PICKS]] });
    setHooks({ animate: dance.animate, lastHitOut: dance.lastHitOut, effects: dance.effects });
    return { lobby: lobby.lobby, game: table.game, syncSpears: table.syncSpears };
  },
  // the tutorial's invitation, guide and lesson game
  tutorial: async () => {
    const tut = await import('./client/screens/tutorial.js');
    addTables({ acts: [['tutorial', tut.ACTS]] });
    return tut;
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
startEmotes();
startChat();
startQuests();
startSettings();
startSocialWatch();
startProfile();

setHooks({ render, renderLog, renderSending, glideHome, showReconnecting });
setHooks({ toast, turnBanner, interrupted, updateBlocked });
setHooks({ updateForced });
setHooks({ codeTag, loadedTag });
setHooks({ connectSocial, syncStatus, showInvites });
setHooks({ renderInv: renderEmotes, invOpen, invClose, showBubble });
setHooks({ loadQuests, loadChanges, renderSignIn, renderNameAsk, renderSettings });
setHooks({ askName: openNameAsk });
// Each account page drops its own editor; these name the moments.
setHooks({
  pageLeft: (page) => {
    dropProfileEdit();
    dropShowcaseEdit();
    if (page !== 'decks') dropDeckEdit();
    dropAvatarPick();
    dropFriendCard();
  },
  signedOut: () => {
    dropSocial();
    forgetAccount();
    dropDeckEdit();
    dropInventory();
  },
});

// The desktop build's close hook, and its launch-time update check before the boot.
startDesktop();

// The boot runs last; what the title does not need follows while the page is idle.
boot();
warmParts();
