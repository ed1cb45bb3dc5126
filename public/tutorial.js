// The tutorial: a rigged two-player game against the bot Varorad, run in the
// page on the rules engine. Every draw, event and bot move is fixed; the
// player may make only the move each step asks for. The client keeps the
// object `startTutorial` returns in place of its room socket, and gets room
// messages back through `out`, so the whole room path works unchanged.
import { newGame, act, view, resume } from './game/engine.js';
import { TUT } from './tutorial-texts.js';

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
  const player = typeof name === 'string' && name.trim() ? name : TUT.en.you;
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
    return Object.hasOwn(TUT[lang], st.say) ? TUT[lang][st.say] : TUT.en[st.say];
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
