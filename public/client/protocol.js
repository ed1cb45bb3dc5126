// Wire format of the three sockets (room, matchmaking, friends): one JSON
// object per text frame, its type in `t`, the other fields beside it.
import { S } from './core.js';

/** Closed with this code: the desktop build is older than the server accepts. */
export const CLOSE_UPDATE_REQUIRED = 4000;

const OPEN = 1; // WebSocket.OPEN; the tutorial's socket object reports it too

/** Parses one frame; anything but a JSON object with a string `t` is dropped (null). */
export function parseFrame(data) {
  if (typeof data !== 'string') return null;
  let m;
  try {
    m = JSON.parse(data);
  } catch {
    return null;
  }
  return m && typeof m === 'object' && !Array.isArray(m) && typeof m.t === 'string' ? m : null;
}

/** A message handler for a socket's `message` event that drops bad frames. */
export function onFrames(handle) {
  return (ev) => {
    const m = parseFrame(ev.data);
    if (m) handle(m);
  };
}

/**
 * Runs the handler of `m.t` from a table keyed by type, as an own key only;
 * an unknown type is ignored.
 */
export function dispatch(table, m, ...rest) {
  if (typeof m?.t === 'string' && Object.hasOwn(table, m.t)) return table[m.t](m, ...rest);
  return undefined;
}

/** Sends on any socket when it is open (the matchmaking socket's own sends). */
export function sendTo(ws, m) {
  if (!ws || ws.readyState !== OPEN) return false; // dropped, never queued
  try {
    ws.send(JSON.stringify(m));
    return true;
  } catch {
    return false;
  }
}

/** Sends on the room socket when it is open; otherwise the message is dropped. */
export function send(m) {
  return sendTo(S.ws, m);
}

/** Sends on the friends socket when it is open; otherwise the message is dropped. */
export function socialSend(m) {
  return sendTo(S.social?.ws, m);
}

// ── Room socket `/ws/<ROOM>` ────────────────────────────────────────────────
/**
 * Client → server.
 * @typedef {{t:'hello', token:string, name:string, solo:boolean}} HelloMsg
 * @typedef {{t:'ping', at:number, rtt:number}} PingMsg
 * @typedef {{t:'auth', token:string}} AuthMsg
 * @typedef {{t:'act', a:import('../game/engine.js').Move}} ActMsg
 * @typedef {{t:'chat', m?:number, e?:string, p?:string}} ChatMsg exactly one of m (0..7 phrase, 100+i emote), e, p
 * @typedef {{t:'leave'}} LeaveMsg
 * @typedef {{t:'vote', id:string}} VoteMsg `regular`, `weekly`, `seat<i>` or another option id
 * @typedef {{t:'offer', slot:number}} OfferMsg
 * @typedef {{t:'deck', slot:number|null}} DeckMsg
 * @typedef {{t:'bot', seat:number, style:'brute'|'turtle'|'tarn'|'nomercy'|null}} BotMsg
 * @typedef {{t:'mode', team:'2v2'|'3v3'|'2v2v2'|null}} ModeMsg
 * @typedef {{t:'seat', seat:number}} SeatMsg
 * @typedef {{t:'size', n:number}} SizeMsg
 * @typedef {{t:'level', level:'gentle'|'balanced'|'challenging'}} LevelMsg
 * @typedef {{t:'fill'}|{t:'start'}|{t:'rematch'}} HostMsg
 *
 * Server → client.
 * @typedef {{t:'state'} & RoomState} StateMsg
 * @typedef {{t:'error', m:string}} ErrorMsg `update coming` while a deploy notice runs
 * @typedef {{t:'chat', pid?:number, seat?:number, m?:number, e?:string, p?:string}} ChatOutMsg
 * @typedef {{t:'pong', at:number}} PongMsg
 * @typedef {{t:'reward', coins:number, earned:number, daily:number, cut?:string}} RewardMsg
 */

/**
 * @typedef {object} RoomState the payload of `state`, at the message's top level
 * @property {Object<string, any>|null} [game] the seat's GameView plus `logTotal`; the log is a tail
 *   holding every entry since the previous state sent to this seat
 * @property {SeatInfo[]} table by player index (the game's order)
 * @property {(SeatInfo|null)[]} seats by seat index, null for an open seat; length `size`
 * @property {number} size 2..6
 * @property {number} seat this player's seat index
 * @property {boolean} host
 * @property {boolean} [solo] a bots-only room
 * @property {string|null} [team] team format, null for free-for-all
 * @property {string} [level] bots' level in a bots room
 * @property {{name:string, cards:Object<string,number>}|null} deck null: the regular deck
 * @property {number|null} deadline epoch ms when the running turn or prompt times out
 * @property {number} [span] the timer's full length in ms
 * @property {{vote:({options:VoteOption[], mine:string|null, until:number}|null), show:string, started:boolean}|null} match
 */

/**
 * @typedef {object} VoteOption
 * @property {string} id @property {string} name @property {boolean} weekly
 * @property {string} [by] @property {Object<string,number>} cards @property {number} votes
 */

/**
 * @typedef {object} SeatInfo
 * @property {string} name
 * @property {string|null} bot the bot's style key, null for a person
 * @property {boolean} host @property {boolean} online
 * @property {boolean} [away] a bot plays for the player
 * @property {boolean} [left] with away: the player left the room
 * @property {number} [backBy] epoch ms until which a dropped player's seat waits
 * @property {boolean} [weak] the connection is weak
 * @property {PlayerCard|null} card
 */

/**
 * @typedef {object} PlayerCard a player's public card
 * @property {string|null} avatar @property {string|null} back
 * @property {number} games @property {number} wins
 * @property {string[]} owned @property {number} slots
 * @property {string[]} showcase @property {string[]} [ach]
 */

// ── Matchmaking socket `/queue/<format>` ───────────────────────────────────
/**
 * Client → server: `join` {token, party?, size?} on open; `ping` every 8000 ms.
 * Server → client: `queue` {waiting, until?}, `queueError`, `paused`, `matched` {room}.
 * @typedef {object} QueueState
 * @property {number} size @property {string|null} team
 * @property {WebSocket|null} ws @property {string|null} party @property {number} partySize
 * @property {number} heard @property {number} tries @property {number} rejoin
 * @property {number} [waiting] @property {number} [until]
 */

// ── Friends socket `/social` ───────────────────────────────────────────────
/**
 * Client → server: auth, ping, status, refresh, add, request, accept, drop, card,
 * invite, kick, keepStreak, roomInvite, leave, format, queue, unqueue, join,
 * ignore, roomIgnore, changed.
 * Server → client: social (a FriendsSnapshot), socialError {m}, socialDone {m},
 * friendCard {name, card}, partyQueue {format, party, size}, partyUnqueue {party},
 * partyBusy {mode, name}.
 *
 * @typedef {object} FriendsSnapshot
 * @property {string} me @property {string} code
 * @property {FriendEntry[]} friends
 * @property {{uid:string, name:string, avatar:string|null}[]} incoming
 * @property {{uid:string, name:string, avatar:string|null}[]} outgoing
 * @property {{uid:string, name:string, avatar:string|null, at:number, rel?:string}[]} [recent]
 * @property {{party:string, from:{name:string, avatar:string|null}, until:number}[]} invites
 * @property {{room:string, from:{name:string, avatar:string|null}, until:number}[]} [roomInvites]
 * @property {{leader:string, members:{uid:string, name:string, avatar:string|null}[], queued:boolean}|null} party
 *
 * @typedef {object} FriendEntry
 * @property {string} uid @property {string} name @property {string|null} avatar
 * @property {'online'|'game'|'offline'} state @property {string|null} mode
 * @property {boolean} party @property {number} seen
 * @property {{days:number, risk:boolean, lost:boolean}} [streak]
 */
