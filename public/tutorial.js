// The tutorial: a rigged two-player game against the bot Varorad, run in the
// page on the rules engine. Every draw, event and bot move is fixed; the
// player may make only the move each step asks for. The client keeps the
// object `startTutorial` returns in place of its room socket, and gets room
// messages back through `out`, so the whole room path works unchanged.
import { newGame, act, view, resume } from './game/engine.js';

const ME = 0;
const BOT = 1;
const BOT_NAME = 'Varorad';
const LOG_TAIL = 60;
const BOT_MS = 1700; // time to read Varorad's line before he moves
const END_MS = 700; // the last hit lands before the finish screen

// Draw order: card id = position, id 0 comes first. Only ids 0–11 are ever
// drawn; the rest just make the pile look like a real deck.
const DECK = [
  'fireball', 'fireball', 'barrier', 'fireball', 'heal', 'barrier',
  'camouflage', 'coldsnap', 'fireball', 'fireball', 'fireball', 'heal',
  'fireball', 'meteor', 'barrier', 'heal', 'iceblast', 'arrowrain',
  'steal', 'fireball', 'mirror', 'coldsnap', 'snipe', 'fireball',
  'ensnare', 'heal', 'barrier', 'fireball', 'meteor', 'freezecharm',
  'fireball', 'spellstrike', 'iceblast', 'fireball', 'reckless', 'barrier',
];
const START_HP = 3; // so the second Fireball of the last turn knocks Varorad out
const EVENT_AT = { 5: 'meteorveil', 6: 'null' };
const HOLD_AT = { round: 5, turn: ME }; // explain Meteor Veil before its first hit

/**
 * One step of the lesson. `say`: the guide line's key. Exactly one of
 * `next` (the player taps Next), `you` (the move the player must make; every
 * field given must match), `bot` (Varorad's move), `tap` (the hand card to
 * open). `resume`: Next also releases the held game.
 * @typedef {{say: string, next?: true, resume?: true, you?: object, bot?: object, tap?: number}} Step
 */

const next = (say, more) => ({ say, next: true, ...more });
const you = (say, move) => ({ say, you: move });
const bot = (say, move) => ({ say, bot: move });
const DRAW = { type: 'draw' };
const END = { type: 'end' };

/** The 44 steps, in order. @type {ReadonlyArray<Readonly<Step>>} */
export const STEPS = Object.freeze(
  [
    next('welcome'),
    next('seeHand'),
    you('r1Draw', DRAW), // id 0, Fireball
    you('r1End', END),
    bot('botDraws', END), // ending without acting draws id 1
    you('r2Draw', DRAW), // id 2, Barrier
    you('handFull', END),
    bot('botFull', END), // draws id 3
    next('chooseOne'),
    you('playFireball', { type: 'play', id: 0, to: BOT }),
    next('noDraw'),
    you('placeBarrier', { type: 'place', id: 2 }),
    you('endTurn', END),
    bot('botAttacks', { type: 'play', id: 1, to: ME }), // the player's Barrier is asked
    you('useBarrier', { type: 'respond', use: true }),
    next('blocked'),
    bot('secondHit', { type: 'play', id: 3, to: ME }), // 3 to 2 HP
    bot('varoradTurn', END),
    you('drawHeal', DRAW), // id 4
    you('healKeep', END),
    bot('botBarrier', END), // draws id 5 onto its field; round 5 opens with Meteor Veil and holds
    next('eventIntro', { resume: true }), // the meteor falls on the player: 2 to 1 HP
    next('meteorYou'),
    you('useHeal', { type: 'play', id: 4, to: ME }),
    you('endTurn', END),
    bot('botBlocks', { type: 'respond', use: true }), // its Barrier stops the meteor
    bot('eventsBlocked', END), // draws id 6, Camouflage
    you('eventChange', DRAW), // id 7, Cold snap; round 6 brings the Null Event
    you('endTurn', END),
    bot('varoradTurn', END), // draws id 8
    you('coldSnap', { type: 'play', id: 7, to: BOT }), // Varorad, holding cards, is asked: he passes
    you('endTurn', END),
    next('frozen'), // Varorad's turn was skipped
    you('drawEnd', DRAW), // id 9
    you('endTurn', END),
    bot('varoradTurn', { type: 'play', id: 6 }), // Camouflage
    next('camoInfo'),
    bot('varoradTurn', END),
    { say: 'tryAttack', tap: 9 },
    you('cantTarget', DRAW), // id 10
    you('endTurn', END),
    bot('camoOff', END), // Camouflage wears off; draws id 11
    you('finish', { type: 'play', id: 9, to: BOT }),
    you('finishTwo', { type: 'play', id: 10, to: BOT }), // Varorad is out
  ].map((st) => {
    for (const k of ['you', 'bot']) if (st[k]) Object.freeze(st[k]);
    return Object.freeze(st);
  }),
);

// ── Guide texts ────────────────────────────────────────────────────────────
// Card names stay English in both languages, as on the cards.

const en = {
  welcome: 'Welcome to Tarn Wick! Let’s learn by playing a quick game against Varorad.',
  seeHand: 'In this tutorial you can see Varorad’s cards. In real games they’re hidden.',
  r1Draw: 'It’s your turn. In round 1, all you can do is draw. Tap Draw.',
  r1End: 'Nice! Now tap End turn.',
  botDraws: 'Varorad draws too.',
  r2Draw: 'Your turn again. Draw another card.',
  handFull:
    'You can hold 2 cards, so your hand is full now. With a full hand you can’t draw: play or discard a card first. End your turn.',
  botFull: 'Varorad’s hand is full too: 2 Fireballs. Watch out!',
  chooseOne: 'From round 2 on, each turn you choose one: draw 1 card, or play cards.',
  playFireball: 'Fireball is an offensive card. Tap it, then Play, then Varorad, to deal 1 damage.',
  noDraw: 'You played a card, so you can’t draw this turn.',
  placeBarrier:
    'Defensive barrier is a defensive card. It goes face-down on your field and waits there. Placing it is free: tap it, then Place on field.',
  endTurn: 'Now end your turn.',
  botAttacks: 'Varorad is attacking you with Fireball!',
  useBarrier: 'Your Barrier can block it. Tap Use.',
  blocked: 'Blocked! A defensive card works once, then goes to the discard pile.',
  secondHit: 'Here comes Varorad’s second Fireball. Your field is empty now, so this one hits.',
  varoradTurn: 'Varorad’s turn.',
  drawHeal: 'Draw a card.',
  healKeep: 'Heal is a utility card. Keep it for later, and end your turn.',
  botBarrier: 'Varorad draws a Barrier and puts it on its field. Bots defend too!',
  eventIntro:
    'A new event: Meteor Veil. An event triggers at the start of every player’s turn, and this one hits a random player for 1 damage.',
  meteorYou: 'Ouch, the meteor landed on you.',
  useHeal: 'Use Heal to get 1 HP back: tap it, then Play, then yourself.',
  botBlocks: 'Now a meteor falls on Varorad, and it has a Barrier…',
  eventsBlocked: 'Defensive cards block events too.',
  eventChange: 'Events change every few rounds. This one is Null Event: nothing happens. Draw a card.',
  coldSnap: 'Cold snap freezes a player, and frozen players skip their next turn. Play it on Varorad.',
  frozen: 'Varorad was frozen and lost its turn!',
  drawEnd: 'Draw a card.',
  camoInfo: 'Varorad used Camouflage. Until its next turn nobody can target it, but it can’t attack either.',
  tryAttack: 'Try it: tap your Fireball.',
  cantTarget: 'Varorad is camouflaged, so you can’t play Fireball at it. Close the card and draw instead.',
  camoOff: 'Varorad’s turn starts, and its Camouflage wears off.',
  finish: 'Now hit it! Play Fireball on Varorad.',
  finishTwo: 'You can play as many cards as you like in one turn. Finish Varorad off with your second Fireball!',

  tutorial: 'Tutorial',
  skip: 'Skip',
  next: 'Next',
  you: 'Player',
  noEvent: 'No event yet',
  skipTitle: 'Skip the tutorial?',
  skipReward: 'Finish it to get 30 crystals free. You’re almost there!',
  skipReplay: 'You can replay it any time from the main screen.',
  keepPlaying: 'Keep playing',
  skipYes: 'Skip',
  readyTitle: 'You’re ready!',
  readyText: 'Now take on real players and see how you do.',
  reward: (n) => `+${n} crystals`,
  rewardWaiting: 'Waiting for you',
  rewardSignInNow: 'Sign in to collect them',
  rewardAdding: 'Adding them to your crystals…',
  rewardAdded: 'Added to your crystals',
  rewardLater: 'They’ll be added next time you open the game',
  learned: 'Cards you’ve played',
  signInShort: 'Sign in',
  rewardToast: (n) => `Tutorial reward: +${n} crystals!`,
  playNow: 'Play a game',
  home: 'Main screen',
  newHere: 'New here?',
  newHereText: 'Learn the game in a quick guided match.',
  introText: 'A short game against Varorad that teaches you everything you need for a real match.',
  introTime: 'Estimated 5 min',
  introLearn: ['Draw cards and play them', 'Attack, and block attacks', 'Heal up and handle events'],
  rewardOnce: 'For finishing it, the first time only',
  rewardSignIn: 'Sign in to collect them when you finish',
  rewardGot: 'Reward collected',
  rewardReplay: 'Play it again any time',
  start: 'Start',
  notNow: 'Not now',
  letsPlay: 'Let’s play!',
  maybeLater: 'Maybe later',
  rewardFor: (n) => `+${n} for finishing`,
  varoradHi: 'Hi, I’m Varorad! Fancy a quick match? I’ll show you the ropes as we play.',
  varoradAgain: 'Back for another round? Same lessons as before, but no prize this time.',
  lessonPlay: 'Draw & play',
  lessonFight: 'Attack & defend',
  lessonHeal: 'Heal & events',
};

// Thai in the voice of the interface table: short and casual; ดาเมจ, เทิร์น
// (ตาคุณ for whose turn it is), กองจั่ว, ใช้ for playing a card in a sentence,
// โดนแช่แข็ง, เข้าสู่ระบบ; button names as the buttons read.
const th = {
  welcome: 'ยินดีต้อนรับสู่ Tarn Wick! มาเรียนรู้ด้วยการเล่นเกมสั้น ๆ กับ Varorad กัน',
  seeHand: 'ในบทสอนนี้คุณเห็นการ์ดของ Varorad ได้ แต่ในเกมจริงการ์ดของคนอื่นจะถูกซ่อนไว้',
  r1Draw: 'ตาคุณแล้ว ในรอบที่ 1 ทำได้อย่างเดียวคือจั่ว แตะ “จั่ว”',
  r1End: 'เยี่ยม! ทีนี้แตะ “จบเทิร์น”',
  botDraws: 'Varorad ก็จั่วเหมือนกัน',
  r2Draw: 'ตาคุณอีกแล้ว จั่วอีกใบเลย',
  handFull: 'คุณถือการ์ดได้ 2 ใบ ตอนนี้มือเต็มแล้ว มือเต็มจะจั่วไม่ได้ ต้องเล่นหรือทิ้งการ์ดก่อน จบเทิร์นเลย',
  botFull: 'มือของ Varorad ก็เต็มแล้ว: Fireball 2 ใบ ระวังนะ!',
  chooseOne: 'ตั้งแต่รอบที่ 2 ในแต่ละเทิร์นให้เลือกหนึ่งอย่าง: จั่ว 1 ใบ หรือเล่นการ์ด',
  playFireball: 'Fireball เป็นการ์ดโจมตี แตะการ์ด แล้วแตะ “เล่น” แล้วแตะ Varorad เพื่อทำดาเมจ 1',
  noDraw: 'คุณใช้การ์ดไปแล้ว เทิร์นนี้เลยจั่วไม่ได้',
  placeBarrier:
    'Defensive barrier เป็นการ์ดป้องกัน วางคว่ำไว้บนสนามแล้วรอทำงาน วางได้ฟรี: แตะการ์ด แล้วแตะ “วางลงสนาม”',
  endTurn: 'ทีนี้จบเทิร์นได้เลย',
  botAttacks: 'Varorad ใช้ Fireball โจมตีคุณ!',
  useBarrier: 'Barrier ของคุณบล็อกได้ แตะ “ใช้”',
  blocked: 'บล็อกได้! การ์ดป้องกันใช้ได้ครั้งเดียว แล้วจะไปอยู่ในกองทิ้ง',
  secondHit: 'Fireball ใบที่สองของ Varorad มาแล้ว สนามคุณว่าง ใบนี้เลยโดนเต็ม ๆ',
  varoradTurn: 'ตาของ Varorad',
  drawHeal: 'จั่วการ์ด 1 ใบ',
  healKeep: 'Heal เป็นการ์ดสนับสนุน เก็บไว้ใช้ทีหลัง แล้วจบเทิร์น',
  botBarrier: 'Varorad จั่วได้ Barrier แล้ววางลงสนาม บอทก็ป้องกันเป็นนะ!',
  eventIntro:
    'อีเวนต์ใหม่: Meteor Veil อีเวนต์ทำงานตอนเริ่มเทิร์นของผู้เล่นทุกคน และอันนี้ทำดาเมจ 1 ใส่ผู้เล่นสุ่ม 1 คน',
  meteorYou: 'อุ๊ย Meteor Veil ตกใส่คุณซะแล้ว',
  useHeal: 'ใช้ Heal เพื่อเอา HP คืน 1: แตะการ์ด แล้วแตะ “เล่น” แล้วแตะที่ตัวคุณเอง',
  botBlocks: 'คราวนี้ Meteor Veil ตกใส่ Varorad แต่เขามี Barrier…',
  eventsBlocked: 'การ์ดป้องกันบล็อกอีเวนต์ได้ด้วย',
  eventChange: 'อีเวนต์จะเปลี่ยนทุก ๆ ไม่กี่รอบ อันนี้คือ Null Event: ไม่มีอะไรเกิดขึ้น จั่วการ์ดเลย',
  coldSnap: 'Cold snap แช่แข็งผู้เล่น 1 คน คนที่โดนแช่แข็งจะข้ามเทิร์นถัดไป ใช้ใส่ Varorad เลย',
  frozen: 'Varorad โดนแช่แข็ง เลยเสียเทิร์นไป!',
  drawEnd: 'จั่วการ์ด 1 ใบ',
  camoInfo: 'Varorad ใช้ Camouflage จนถึงเทิร์นถัดไปของเขา ไม่มีใครเลือกเขาเป็นเป้าหมายได้ แต่เขาก็โจมตีไม่ได้เหมือนกัน',
  tryAttack: 'ลองดู: แตะ Fireball ของคุณ',
  cantTarget: 'Varorad ซ่อนตัวอยู่ เลยใช้ Fireball ใส่เขาไม่ได้ ปิดการ์ดแล้วจั่วแทน',
  camoOff: 'เทิร์นของ Varorad เริ่มแล้ว และ Camouflage ของเขาก็หมดผล',
  finish: 'ได้เวลาโจมตี! ใช้ Fireball ใส่ Varorad',
  finishTwo: 'ในเทิร์นเดียวเล่นการ์ดกี่ใบก็ได้ ปิดเกม Varorad ด้วย Fireball ใบที่สองเลย!',

  tutorial: 'บทสอน',
  skip: 'ข้าม',
  next: 'ถัดไป',
  you: 'ผู้เล่น',
  noEvent: 'ยังไม่มีอีเวนต์',
  skipTitle: 'ข้ามบทสอนไหม?',
  skipReward: 'เล่นให้จบเพื่อรับ 30 คริสตัลฟรี อีกนิดเดียวเอง!',
  skipReplay: 'กลับมาเล่นใหม่ได้ทุกเมื่อจากหน้าหลัก',
  keepPlaying: 'เล่นต่อ',
  skipYes: 'ข้าม',
  readyTitle: 'พร้อมลุยแล้ว!',
  readyText: 'ไปลองฝีมือกับผู้เล่นจริงกันเลย',
  reward: (n) => `+${n} คริสตัล`,
  rewardWaiting: 'รอคุณอยู่',
  rewardSignInNow: 'เข้าสู่ระบบเพื่อรับคริสตัล',
  rewardAdding: 'กำลังเพิ่มเข้าคริสตัลของคุณ…',
  rewardAdded: 'เพิ่มเข้าคริสตัลของคุณแล้ว',
  rewardLater: 'จะเพิ่มให้ตอนเปิดเกมครั้งถัดไป',
  learned: 'การ์ดที่คุณได้เล่น',
  signInShort: 'เข้าสู่ระบบ',
  rewardToast: (n) => `รางวัลบทสอน: +${n} คริสตัล!`,
  playNow: 'เล่นเกม',
  home: 'หน้าหลัก',
  newHere: 'มาใหม่ใช่ไหม?',
  newHereText: 'เรียนรู้เกมผ่านแมตช์สั้น ๆ แบบมีคนสอน',
  introText: 'เกมสั้น ๆ กับ Varorad ที่สอนทุกอย่างที่ต้องรู้ก่อนลงแมตช์จริง',
  introTime: 'ใช้เวลาประมาณ 5 นาที',
  introLearn: ['จั่วการ์ดและเล่นการ์ด', 'โจมตีและบล็อกการโจมตี', 'ฮีลและรับมืออีเวนต์'],
  rewardOnce: 'ได้เมื่อเล่นจบ เฉพาะครั้งแรกเท่านั้น',
  rewardSignIn: 'เข้าสู่ระบบเพื่อรับเมื่อเล่นจบ',
  rewardGot: 'รับรางวัลแล้ว',
  rewardReplay: 'เล่นซ้ำได้ทุกเมื่อ',
  start: 'เริ่ม',
  notNow: 'ยังก่อน',
  letsPlay: 'มาเล่นกัน!',
  maybeLater: 'ไว้ทีหลัง',
  rewardFor: (n) => `+${n} เมื่อเล่นจบ`,
  varoradHi: 'หวัดดี ฉันชื่อ Varorad! มาเล่นกันสักเกมไหม? เดี๋ยวฉันสอนไปด้วยระหว่างเล่น',
  varoradAgain: 'กลับมาอีกแล้วเหรอ? บทเรียนเหมือนเดิม แต่คราวนี้ไม่มีรางวัลนะ',
  lessonPlay: 'จั่วและเล่น',
  lessonFight: 'โจมตีและป้องกัน',
  lessonHeal: 'ฮีลและอีเวนต์',
};

/** The guide texts by language; the client looks them up with an English fallback. */
export const TUT = Object.freeze({ en: Object.freeze(en), th: Object.freeze(th) });

// ── The game ───────────────────────────────────────────────────────────────

function buildGame(name) {
  const s = newGame({ names: [name, BOT_NAME], seed: 1 });
  s.cards = DECK.slice();
  s.deck = DECK.map((_, id) => id).reverse(); // the pile's top is its last element
  s.eventAt = { ...EVENT_AT };
  s.holdAt = { ...HOLD_AT };
  for (const P of s.players) P.hp = P.maxHp = START_HP;
  // Meteor Veil falls on whoever's turn it is.
  s.random = () => (s.turn === BOT ? 0.99 : 0);
  return s;
}

// Every field the step gives must be in the move, equal; the move's own keys only.
function asked(want, a) {
  if (!want || a === null || typeof a !== 'object') return false;
  return Object.keys(want).every((k) => Object.hasOwn(a, k) && a[k] === want[k]);
}

function pageLang() {
  return globalThis.document?.documentElement?.lang === 'th' ? 'th' : 'en';
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * The socket-like object the client keeps in place of its room socket.
 * @typedef {object} TutorialSocket
 * @property {1} readyState always open, so the client's sender delivers to it
 * @property {(json: string) => void} send a client frame: `act` and `chat` are answered, the rest ignored
 * @property {() => void} next the player tapped Next
 * @property {(id: number) => void} tapped the player opened hand card `id`
 * @property {() => void} close stops everything; nothing more is sent
 * @property {() => void} begin sends the first state and runs to the first step that waits for the player
 */

/**
 * Builds the lesson game.
 * @param {{name?: string, card?: object|null, out: (m: object) => void,
 *   idle?: () => Promise<unknown>, guide?: (step: Step|null) => void}} o
 * @returns {TutorialSocket}
 */
export function startTutorial({ name, card = null, out, idle = async () => {}, guide = () => {} }) {
  const player = typeof name === 'string' && name.trim() ? name : en.you;
  const s = buildGame(player);
  const seat = (nm, bot, c) => ({ name: nm, bot, online: true, away: false, host: false, card: c });
  const table = [seat(player, null, card ?? null), seat(BOT_NAME, 'turtle', null)];

  let at = -1;
  let closed = false;
  let busy = false;
  let begun = false;

  // Like a socket: what the client gets is its own copy.
  function emit(m) {
    if (!closed) out(JSON.parse(JSON.stringify(m)));
  }

  function sendState() {
    const g = view(s, ME);
    g.logTotal = s.log.length;
    g.log = g.log.slice(-LOG_TAIL);
    const V = s.players[BOT];
    // Varorad plays open-handed: the table draws these.
    g.shown = { [BOT]: { hand: V.hand.map((id) => s.cards[id]), field: V.field == null ? null : s.cards[V.field] } };
    emit({ t: 'state', match: null, size: 2, host: false, seat: ME, seats: table, table, game: g, deadline: null, deck: null });
  }

  function line() {
    const st = STEPS[at];
    if (!st) return '';
    const lang = pageLang();
    return Object.hasOwn(TUT[lang], st.say) ? TUT[lang][st.say] : en[st.say];
  }

  function botMove(a) {
    const err = act(s, BOT, a);
    // The script is fixed: a refusal here is a broken script, never the player's doing.
    if (err) console.error(`tutorial: Varorad's ${a.type} refused: ${err}`);
    sendState();
  }

  // Waits for the client to catch up; a failing idle counts as caught up.
  async function settle() {
    try {
      await idle();
    } catch {}
  }

  async function step() {
    busy = true;
    // Varorad is asked about the player's card and the script has no answer
    // for him (the Cold snap): after a pause he lets it land.
    let botMoved = false;
    if (s.pending && s.pending.p === BOT && !STEPS[at + 1]?.bot) {
      await settle();
      await sleep(BOT_MS);
      if (closed) return;
      botMove({ type: 'respond', use: false });
      botMoved = true;
    }
    while (!closed) {
      at++;
      if (at >= STEPS.length) {
        await settle();
        await sleep(END_MS);
        if (!closed) guide(null);
        return; // busy stays set: nothing more is accepted
      }
      const st = STEPS[at];
      // After the player's own move the next ask shows straight away; after Varorad's the table catches up first.
      if (!(st.you && STEPS[at - 1]?.you) || botMoved) await settle();
      if (closed) return;
      guide(st);
      if (!st.bot) break;
      await sleep(BOT_MS);
      if (closed) return;
      botMove(st.bot);
      botMoved = true;
    }
    busy = false;
  }

  function onAct(a) {
    const st = STEPS[at];
    if (busy || !st?.you || !asked(st.you, a)) {
      emit({ t: 'error', m: line() });
      return;
    }
    const err = act(s, ME, a);
    if (err) {
      emit({ t: 'error', m: err });
      return;
    }
    sendState();
    step();
  }

  function onChat(m) {
    const echo = { t: 'chat', pid: ME };
    for (const k of ['m', 'e', 'p']) if (Object.hasOwn(m, k)) echo[k] = m[k];
    emit(echo);
  }

  return {
    readyState: 1,
    send(json) {
      if (closed) return;
      let m;
      try {
        m = JSON.parse(json);
      } catch {
        return;
      }
      if (m === null || typeof m !== 'object' || Array.isArray(m)) return;
      if (m.t === 'act') onAct(Object.hasOwn(m, 'a') ? m.a : null);
      else if (m.t === 'chat') onChat(m);
      // hello, ping, auth, leave and the rest mean nothing here
    },
    next() {
      const st = STEPS[at];
      if (closed || busy || !st?.next) return;
      if (st.resume) {
        resume(s);
        sendState();
      }
      step();
    },
    tapped(id) {
      const st = STEPS[at];
      const n = typeof id === 'string' && /^\d+$/.test(id) ? Number(id) : id;
      if (closed || busy || st?.tap == null || st.tap !== n) return;
      step();
    },
    close() {
      closed = true;
    },
    begin() {
      if (begun || closed) return;
      begun = true;
      sendState();
      step();
    },
  };
}
