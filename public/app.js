// The one module the page loads: imports every part of the client, mounts
// the overlay roots, wires the presentation hooks, and runs the boot last.
import {
  CARDS, EVENTS, FRIENDS_MAX, HAND_MAX, DECK_LIMITS, defaultDeck, deckSize, deckProblem,
  rivals, TEAM_FORMATS, PARTY_MAX, QUEUE_FORMATS, partyFits,
} from './game/engine.js';
import { STR, cardName, logLine } from './i18n.js';
import { CARD_TEXT } from './cardtext.js';
import * as FX from './fx-look.js';
import { makeSfx } from './sfx.js';
import * as COSMETICS from './game/cosmetics.js';
import { ACHIEVEMENTS, PAID_CARDS } from './game/achievements.js';
import { startTutorial, STEPS, TUT } from './tutorial.js';
import { LEGAL, CONTACT, SUPPORT, UPDATED } from './legal.js';

import { S, applyFx } from './client/core.js';
import { mountRoots } from './client/roots.js';
import { sfx } from './client/sound.js';
import { startRoomWatch } from './client/room.js';
import './client/moves.js';
import { setHooks } from './client/hooks.js';
import { loginToken } from './client/auth.js';
import { boot, keepRoom } from './client/boot.js';
import { initMusic } from './client/music.js';

mountRoots();
startRoomWatch();
initMusic();

// The boot runs last.
setHooks({ loginToken, keepRoom });
boot();
