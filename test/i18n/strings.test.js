import test from 'node:test';
import assert from 'node:assert/strict';
import { STR, cardName } from '../../public/i18n.js';
import { CARDS, EVENTS } from '../../public/game/engine.js';

const { en, th } = STR;

// The table's keys, in table order, grouped by kind.
const TEXTS = `yourName needName playBots createRoom join roomCode badCode copyLink linkCopied players openSeat
waitingPlayer fillBots start needFull waitHost host you leave connecting loading loadFailed reconnecting bot away open brute turtle tarn
nomercy difficulty gentle balanced challenging deck nextDraw discard event noEvent yourTurn firstRound handFull drew
used draw endTurn play place discardCard close cancel hand field tapClose freezeDouble supportCreator supportTitle
supportBody supportGo supportNote chatFast leave2 leaveSure leaving pickDiscard snipe snipeWho incoming useHandCharm
handCharmCard pass cantAnswer shedTitle struck strikeNote newEvent profile editName saveName nameSaved onlyYou
statGames statWins statRate statEarned statsHead botsLine mpLine roomLine chooseMode ffaTitle ffaLine teamTitle
teamLine playersAtTable teamsLabel findMatch comingSoon teammate teamRed teamBlue teamGreen inRoom leftRoom netLeft
netOff joinDiscord whatsNew earlierUpdates gotIt couponSignIn privacy terms quests claimReward backTomorrow
alreadyClaimed backNewRun dailyRow questDone questsNote weeklyTrack trackDone netBot backToGame gameRunning netWeak
yourTeamWins modeLabel joinSeat editProfile nameLabel avatarLabel changeName nameSeen costLabel firstFree saveBtn
moreAvatars emailLabel showcase editBtn addCard boughtTab showcaseFull showcaseSaved nameAskTitle nameAskQ nameAskGo
achievements showLess deckSlots collection noCards goShop deleteAccount deleteWarn deleteConfirm deleted playerCard
protectionPitch voidshieldPitch javelinPitch shopMore deckAll deckMine deckPool deckEmpty meterCards meterDamage
quitTitle quitText quitStay quitLeave setSound setEffects setAccount deckWhyOther deckOwnedOnly deckSearch deckFilter
deckNoMatch weeklyOffer todayOffer offerChanged playAgain botsLabel privateRoom multiplayer tableSize findingPlayers
queueCancel queueFailed seating voteTitle voteHint weeklyTag offerDeck mainDeck setMain saving mainSaved favDeck
unfavDeck favAdded favRemoved offerNone voteBtn voted backMain signIn signInTitle signInWhy signedInWith signOut
myEmotes pageBack signInFor inventory yourBacks chooseAvatar defaultItem moreInShop moreInShopShort inYourChat
phraseCollection emoteCollection emoteTakeOut emotesFull emotesOne emotesDone coins shop decks guestNote accountDown
owned buy confirmBuy friends party profileBtn streakRisk keepStreak keepStreakDone updateNow updateFinish
updateReload updateFinishing updateOpenSoon updateBlocked noneActive recentPlayed noRecent friendsAlready inYourParty
toYou youSent codeHow leaveParty inviteFriend invite kick leader searching leaderPicks youLead openSlot inviteFriends
noneOnline noFriendsYet allFriends stop partySignIn partyTooBig requests addFriend online offline installApp quitGame
quitAskTitle updChecking updInstalling updForced updFailed updRetry updContinue updPage offTitle offLine installHow
inGame inTutorial inParty removeFriend removeSure noFriends wantsFriend requestSentTo accept decline noRequests
yourCode copy codeCopied friendCodeHint addHow friendAdded requestSent invited extraCard lostCard emptyHand
finishFirst joinParty notEnough coupon couponPlaceholder redeem redeeming buyConfirm buyAgain buying bought deckSlot
maxSlots deckBlank deckName deckSave deckSaved deckRegular deckClear deckSure yes no deckLocked deckUnreadyOption
regularDeck deckLabel deckList payShared payRepeat botLimit phaseLabel fieldWait howTo howCards howCardsHint taunting
shoutPitch cardEvent cardStory howOff howDef howUtil howEvent theirCard yourCard frozen camo out deciding suddenDeath
youWin rematch backLobby waitRematch playGame shopCards shopAvatars shopEmotes shopPhrases shopEmotesChats shopBacks
equip unequip equipped avatarPitch emotePitch phrasePitch backPitch settings setMusic setSfx setFx setShake setLang
log chat soundOn soundOff fxOn fxOff yourField empty`.split(/\s+/);

// Functions with the number of arguments each takes.
const FUNCTIONS = {
  round: 1, turnOf: 1, waitingFor: 1, chooseTarget: 1, stealPick: 1, countering: 2, nopeChance: 2, attacked: 2,
  use: 1, suddenBanner: 1, versionN: 1, claimN: 1, dayN: 1, resetsIn: 2, stepOf: 2, teamWins: 1, balanceLabel: 1,
  needCoins: 1, boughtOf: 2, seeAll: 1, ofCards: 2, cardLocked: 1, slotsCount: 1, coinsShort: 1, dailyReady: 1,
  rewardsReady: 1, deckWhyAdd: 1, deckWhyCut: 1, deckWhyDmg: 1, percentOff: 1, offerLeft: 1, queueStatus: 2,
  queueBots: 1, votesN: 1, byName: 1, ofChat: 2, coinCount: 1, rewardItem: 1, streakTip: 1, keepStreakAsk: 2,
  updateIn: 1, andMore: 1, playedAgo: 1, minsAgo: 1, hoursAgo: 1, daysAgo: 1, partyOf: 1, updTo: 1,
  updDownloading: 1, busyTutorial: 1, busyGame: 1, onlineN: 1, ffaN: 1, invitedYou: 1, invitedRoom: 1, skipTurn: 1,
  gotCrystals: 1, gotItem: 2, buyTitle: 1, balanceAfter: 1, slotsOf: 1, deckCards: 1, deckRules: 2, deckMax: 1,
  earned: 2, reshuffled: 1, wins: 1, cards: 1,
};

// Nested tables with their ids in order.
const NESTED = {
  hitBy: ['meteor', 'veil', 'moonfall', 'sniped', 'dmg'],
  stepName: ['games', 'wins', 'attacks', 'utils', 'snipes', 'mp', 'teamWins'],
  ach: ['ready', 'firstWin', 'firstBuy', 'regular', 'champion', 'collector', 'fortune', 'veteran', 'legend'],
  awards: ['damage', 'wall', 'thief', 'survivor', 'healer', 'frozen', 'firstOut'],
  awardHow: ['damage', 'wall', 'thief', 'survivor', 'healer', 'frozen', 'firstOut'],
  socialErr: ['no code', 'self', 'already', 'full', 'their full', 'too many', 'not online', 'party full',
    'invite gone', 'sign in', 'unavailable', 'streak'],
  kindName: ['card', 'avatar', 'emote', 'phrase', 'back'],
  couponErr: ['invalid', 'expired', 'used up', 'already', 'too fast', 'sign in'],
  phaseNames: ['start', 'standby', 'main', 'damage', 'end'],
  outcome: ['barrier', 'barrierFreeze', 'freezecharm', 'freezecharmDmg', 'mirror', 'snipe', 'snipeCancel'],
  fxLevels: ['off', 'potato', 'performance'],
  why: ['round1', 'drew', 'camo', 'turn', 'full', 'noTarget', 'noDiscard', 'other'],
};

const LISTS = ['howSections', 'phrases'];

const kind = (v) => (typeof v === 'function' ? 'function' : Array.isArray(v) ? 'list'
  : v && typeof v === 'object' ? 'table' : typeof v);

// Sample arguments: a name-like text and a number per position.
const sample = (fn) => Array.from({ length: fn.length }, (_, i) => (i === 0 ? 2 : 'Mira'));

// Every text a table can produce: plain texts, nested values, list items and function results.
function texts(table) {
  const out = [];
  const walk = (v, path) => {
    if (typeof v === 'string') out.push([path, v]);
    else if (typeof v === 'function') {
      for (const args of [sample(v), Array(v.length).fill(1), Array(v.length).fill(0), Array(v.length).fill(30)]) {
        out.push([`${path}(${args})`, v(...args)]);
      }
    } else if (Array.isArray(v)) v.forEach((x, i) => walk(x, `${path}[${i}]`));
    else if (v && typeof v === 'object') for (const [k, x] of Object.entries(v)) walk(x, `${path}.${k}`);
  };
  for (const [k, v] of Object.entries(table)) walk(v, k);
  return out;
}

// What a failure here asks for.
const HOW =
  'A new text goes into public/i18n.js in both STR.en and STR.th, at the same place in each, ' +
  'and its key into this file at the same place: TEXTS for a plain text, FUNCTIONS with its number of ' +
  'arguments, NESTED with its ids for a table of texts, LISTS for a list; then KEYS below counts one more. ' +
  'A text taken out leaves all three.';
// How many keys the table has: a key lost from the table and from the lists alike still shows here.
const KEYS = 478;

test('both languages have every key in table order', () => {
  const order = [...TEXTS, ...Object.keys(FUNCTIONS), ...Object.keys(NESTED), ...LISTS];
  const listed = new Set(order);
  assert.deepEqual(order.filter((k, i) => order.indexOf(k) !== i), [], `listed twice here. ${HOW}`);
  for (const [lang, table] of [['English', en], ['Thai', th]]) {
    const unlisted = Object.keys(table).filter((k) => !listed.has(k));
    const missing = order.filter((k) => !Object.hasOwn(table, k));
    assert.deepEqual(unlisted, [], `keys of the ${lang} table this file does not list. ${HOW}`);
    assert.deepEqual(missing, [], `keys this file lists that the ${lang} table lacks. ${HOW}`);
    assert.deepEqual(Object.keys(table), order, `the ${lang} table's keys are not in the order listed here. ${HOW}`);
  }
  assert.equal(order.length, KEYS, `the table has ${order.length} keys, KEYS says ${KEYS}. ${HOW}`);
});

test('every key has its stated kind, the same in both languages', () => {
  for (const k of TEXTS) {
    assert.equal(kind(en[k]), 'string', k);
    assert.equal(kind(th[k]), 'string', k);
    assert.notEqual(en[k].trim(), '', k);
    assert.notEqual(th[k].trim(), '', k);
  }
  for (const [k, n] of Object.entries(FUNCTIONS)) {
    assert.equal(kind(en[k]), 'function', k);
    assert.equal(kind(th[k]), 'function', k);
    assert.equal(en[k].length, n, `${k} arity in English`);
    assert.equal(th[k].length, n, `${k} arity in Thai`);
  }
  for (const k of Object.keys(NESTED)) {
    assert.equal(kind(en[k]), 'table', k);
    assert.equal(kind(th[k]), 'table', k);
  }
  for (const k of LISTS) {
    assert.equal(kind(en[k]), 'list', k);
    assert.equal(kind(th[k]), 'list', k);
  }
});

test('nested tables have the same ids, kinds and arities in both languages', () => {
  for (const [k, ids] of Object.entries(NESTED)) {
    assert.deepEqual(Object.keys(en[k]), ids, `English ${k}`);
    assert.deepEqual(Object.keys(th[k]), ids, `Thai ${k}`);
    for (const id of ids) {
      const a = en[k][id];
      const b = th[k][id];
      assert.equal(kind(b), kind(a), `${k}.${id}`);
      if (kind(a) === 'function') assert.equal(b.length, a.length, `${k}.${id} arity`);
    }
  }
  for (const id of NESTED.stepName) assert.equal(kind(en.stepName[id]), 'function', id);
  for (const id of NESTED.awardHow) assert.equal(kind(en.awardHow[id]), 'function', id);
  for (const id of NESTED.ach) {
    for (const lang of [en, th]) {
      assert.equal(lang.ach[id].length, 2, id);
      assert.ok(lang.ach[id].every((s) => typeof s === 'string' && s !== ''), id);
    }
  }
  assert.deepEqual(['moonfall', 'sniped', 'dmg'].map((id) => en.hitBy[id].length), [1, 2, 1]);
  assert.deepEqual(['mirror', 'snipeCancel'].map((id) => en.outcome[id].length), [1, 1]);
});

test('lists have the same shape in both languages', () => {
  assert.equal(en.phrases.length, 8);
  assert.equal(th.phrases.length, 8);
  assert.equal(en.howSections.length, 8);
  assert.equal(th.howSections.length, 8);
  en.howSections.forEach(([head, lines], i) => {
    const [thHead, thLines] = th.howSections[i];
    assert.equal(typeof head, 'string');
    assert.equal(typeof thHead, 'string');
    assert.equal(thLines.length, lines.length, `section ${i + 1}`);
  });
  assert.deepEqual(en.howSections.map(([h, l]) => [h, l.length]), [
    ['Goal', 2], ['Team games', 2], ['Turn phases', 2], ['Your turn', 5], ['Field cards', 11],
    ['Good to know', 7], ['Events', 8], ['When the deck runs out', 2],
  ]);
  assert.deepEqual(en.phrases,
    ['Nice!', 'Oops', 'Sorry!', 'Why me?!', 'Revenge is coming', 'GG', 'Hurry up', 'Thinking…']);
});

test('no English text has a straight apostrophe or a plain triple dot', () => {
  for (const [path, s] of texts(en)) {
    assert.ok(!s.includes("'"), `${path}: ${s}`);
    assert.ok(!s.includes('...'), `${path}: ${s}`);
  }
});

test('English texts as the screens show them', () => {
  const cases = [
    ['connecting', 'Connecting…'],
    ['loading', 'Loading…'],
    ['tapClose', 'Click anywhere to close'],
    ['lostCard', '−1 card'],
    ['cardEvent', '– Event –'],
    ['meterCards', 'Cards · 40–70'],
    ['questsNote', 'Only the step you’re on counts. Multiplayer and bot games count; private rooms don’t.'],
    ['installHow', 'Use your browser menu: “Install app” or “Add to Home Screen”.'],
    ['snipeWho', 'Snipe: pick whose hand to hit'],
    ['pickDiscard', 'Reckless draw: pick a card to take'],
    ['shedTitle', 'Hand full: choose a card to discard'],
    ['voteHint', 'No vote counts for this week’s deck.'],
    ['updateFinish', 'Finish your game. New games are paused until it’s done.'],
    ['quitAskTitle', 'Quit the game?'],
    ['offTitle', 'Can’t reach the server'],
    ['deckSure', 'This replaces everything in this deck. Are you sure?'],
  ];
  for (const [k, s] of cases) assert.equal(en[k], s, k);
});

test('English function results', () => {
  const cases = [
    ['round', [4], 'Round 4'],
    ['turnOf', ['Mira'], 'Mira’s turn'],
    ['waitingFor', ['Mira'], 'Waiting for Mira…'],
    ['countering', ['Mira', 'Fireball'], 'Mira is countering your Fireball with Snipe!'],
    ['attacked', ['Mira', 'Fireball'], 'Mira plays Fireball at you'],
    ['use', ['Snipe'], 'Use Snipe'],
    ['resetsIn', [2, 5], 'Resets in 2d 5h'],
    ['resetsIn', [0, 2], 'Resets in 2h'],
    ['stepOf', [3, 12], 'Step 3 of 12'],
    ['dailyReady', [3], 'Daily reward ready · Day 3'],
    ['rewardsReady', [1], '1 reward ready'],
    ['rewardsReady', [2], '2 rewards ready'],
    ['deckWhyAdd', [1], 'Add 1 more card to save'],
    ['deckWhyAdd', [5], 'Add 5 more cards to save'],
    ['deckWhyCut', [1], 'Remove 1 card to save'],
    ['deckWhyCut', [2], 'Remove 2 cards to save'],
    ['deckWhyDmg', [1], 'Add 1 more damage card to save'],
    ['deckWhyDmg', [3], 'Add 3 more damage cards to save'],
    ['percentOff', [20], '20% off'],
    ['offerLeft', [25], '2 days left'],
    ['offerLeft', [24], '24 hours left'],
    ['offerLeft', [50], '3 days left'],
    ['offerLeft', [1], '1 hour left'],
    ['queueStatus', [1, 4], '1 of 4 players here'],
    ['queueBots', ['0:42'], 'Bots fill empty seats in 0:42'],
    ['votesN', [1], '1 vote'],
    ['votesN', [0], '0 votes'],
    ['coinCount', [1], '1 crystal'],
    ['coinCount', [250], '250 crystals'],
    ['keepStreakAsk', [4, 'Mira'], 'Keep your 4-day streak with Mira? You can do this once a month for each friend, and it uses up the keep for both of you.'],
    ['minsAgo', [30], '30 min ago'],
    ['hoursAgo', [5], '5 h ago'],
    ['daysAgo', [1], '1 day ago'],
    ['daysAgo', [3], '3 days ago'],
    ['updTo', ['1.4.0'], 'Updating to v1.4.0'],
    ['updDownloading', [42], 'Downloading… 42%'],
    ['busyTutorial', ['Mira'], 'Mira is in the tutorial. Start when they’re done.'],
    ['gotItem', ['emote', 'Meow'], 'New emote: Meow'],
    ['balanceAfter', [80], 'You’ll have 80 left'],
    ['deckRules', [45, 21], '45 of 40–70 cards · 21 of at least 20 damage cards'],
    ['deckMax', [4], 'Max 4'],
    ['earned', [40, 10], '+40 crystals, including a +10 daily bonus!'],
    ['earned', [40, 0], '+40 crystals'],
    ['reshuffled', [2], 'Reshuffled 2×'],
    ['needCoins', [20], 'You need 20 crystals to change your name'],
    ['cardLocked', ['Shout'], 'Shout: not bought yet'],
  ];
  for (const [k, args, s] of cases) assert.equal(en[k](...args), s, `${k}(${args})`);
});

test('English nested entries', () => {
  assert.equal(en.hitBy.meteor, 'Meteor’s random hit is on you!');
  assert.equal(en.hitBy.sniped('Mira', 'Heal'), 'Mira sniped Heal from your hand');
  assert.equal(en.stepName.wins(1), 'Win a game');
  assert.equal(en.stepName.wins(3), 'Win 3 games');
  assert.equal(en.stepName.snipes(1), 'Snipe once');
  assert.equal(en.stepName.snipes(4), 'Snipe 4 times');
  assert.equal(en.stepName.teamWins(1), 'Win a Team battle');
  assert.equal(en.stepName.mp(2), 'Play 2 Multiplayer games');
  assert.equal(en.awardHow.survivor(1), 'Won with 1 HP left');
  assert.equal(en.awardHow.healer(3), 'Healed the most: 3 times');
  assert.deepEqual(en.ach.fortune, ['Fortune', 'Earn 1,000 crystals']);
  assert.equal(en.socialErr['their full'], 'That player’s friends list is full.');
  assert.equal(en.couponErr['used up'], 'This code has run out.');
  assert.equal(en.outcome.mirror('Mira'), 'Sends it back at Mira.');
  assert.equal(en.outcome.snipeCancel('Fireball'), 'Cancels their Snipe. Your Fireball goes through.');
  assert.equal(en.why.camo, 'Hidden players can’t attack');
});

// Texts that stay wholly English in Thai: card names and game terms.
const THAI_KEEPS_ENGLISH = new Set(['snipe', 'phrases[5]']);

test('every Thai text is written in Thai script', () => {
  const thai = /[\u0E00-\u0E7F]/;
  for (const [path, s] of texts(th)) {
    if (THAI_KEEPS_ENGLISH.has(path)) continue;
    assert.match(s, thai, `${path}: ${s}`);
  }
  assert.equal(th.snipe, 'Snipe');
  assert.equal(th.phrases[5], 'GG');
});

test('Thai keeps card names and game terms in English', () => {
  assert.match(th.use('Snipe'), /Snipe/);
  assert.match(th.chooseTarget('Fireball'), /Fireball/);
  assert.match(th.countering('Mira', 'Heal'), /Mira.*Snipe.*Heal|Mira.*Heal.*Snipe/);
  for (const k of ['pickDiscard', 'useHandCharm', 'taunting', 'snipeWho']) {
    assert.match(th[k], /Reckless draw|Freeze charm|Shout|Snipe/, k);
  }
  assert.match(th.howSections[1][1][0], /2v2, 3v3 และ 2v2v2/);
  assert.match(th.howSections[0][1][0], /HP/);
});

test('Thai has no plural forms but keeps the other conditions', () => {
  const digitless = (s) => s.replace(/\d+/g, '#');
  for (const [k, n] of Object.entries(FUNCTIONS)) {
    if (n !== 1 || k === 'offerLeft') continue;
    assert.equal(digitless(th[k](1)), digitless(th[k](2)), k);
  }
  for (const id of NESTED.stepName) assert.equal(digitless(th.stepName[id](1)), digitless(th.stepName[id](3)), id);
  assert.notEqual(digitless(th.offerLeft(25)), digitless(th.offerLeft(24)));
  assert.match(th.offerLeft(25), /2/);
  assert.match(th.offerLeft(24), /24/);
  assert.notEqual(digitless(th.resetsIn(1, 2)), digitless(th.resetsIn(0, 2)));
  assert.notEqual(th.earned(40, 10), th.earned(40, 0));
  assert.match(th.earned(40, 10), /40.*10/);
});

test('Thai keeps the marks the English uses', () => {
  for (const k of TEXTS) {
    for (const mark of ['…', ' · ', '–', '“', '”']) {
      if (en[k].includes(mark)) assert.ok(th[k].includes(mark), `${k} keeps ${mark}`);
    }
  }
  assert.match(th.dailyReady(3), / · /);
  assert.match(th.deckRules(45, 21), /40–70.* · /);
});

test('cardName gives the English table name, else the key itself', () => {
  assert.equal(cardName('snipe'), CARDS.snipe.name);
  assert.equal(cardName('snipe'), 'Snipe');
  assert.equal(cardName('voidshield'), 'Void Shield');
  assert.equal(cardName('meteorveil'), EVENTS.meteorveil.name);
  assert.equal(cardName('meteorveil'), 'Meteor Veil');
  assert.equal(cardName('dragon'), 'dragon');
  assert.equal(cardName('constructor'), 'constructor');
  assert.equal(cardName('__proto__'), '__proto__');
  assert.equal(cardName('toString'), 'toString');
});
