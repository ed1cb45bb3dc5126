// The friends service's state and what each message does to it, without a
// socket or a clock: the friends graph, requests, players met lately, streaks,
// parties, invites and the rate limits live in one plain object; the
// functions here change it and say in a list of `SocialOut` what must be sent.
// social.js keeps the sockets, the snapshots' sending and the invites' expiry.
import { randomBytes, randomInt, randomUUID } from 'node:crypto';
import { FRIENDS_MAX, PARTY_MAX, QUEUE_FORMATS, partyFits } from '../public/game/engine.js';
import { thaiDay } from '../public/game/quests.js';
import { ROOM_RE } from './http.js';
import { publicCard } from './accounts.js';

export const CODE_RE = /^[A-Z0-9]{6}$/;
export const REQUESTS_MAX = 20; // outgoing requests waiting at once
// What one player may send others in a minute: room invites, and friend codes
// tried (a code is short enough to guess by trying).
export const ROOM_INVITES_PER_MIN = 10;
export const PARTY_INVITES_PER_MIN = 10;
export const CODE_TRIES_PER_MIN = 10;
// One account's friends sockets, and the frames they may send together in a
// second: a flood spread over many sockets must not slow everyone else.
export const SOCKETS_PER_ACCOUNT = 8;
export const ACCOUNT_FRAMES_PER_SECOND = 100;
const MINUTE = 60000;
const RECENT_MAX = 20;
const TOKEN_MAX = 4096;
const UID_MAX = 64;
const CODE_CHARS = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const STATES = ['online', 'game'];
const MODES = ['tutorial', 'bots', '2v2', '3v3', '2v2v2', '2', '3', '4', '5', '6'];

const pairKey = (a, b) => (a < b ? `${a}|${b}` : `${b}|${a}`);
const monthOf = (day) => {
  const d = new Date(day * 86400000);
  return d.getUTCFullYear() * 12 + d.getUTCMonth();
};

/**
 * A player of the friends service: a signed-in account with its sockets, or a
 * puppet the controls make and move.
 * @typedef {object} Player
 * @property {string} uid
 * @property {string} code the friend code
 * @property {any} account the live account record of a signed-in player
 * @property {string|null} name a puppet's name
 * @property {string|null} avatar a puppet's avatar
 * @property {boolean} puppet
 * @property {boolean} online a puppet's presence
 * @property {string} state what the player says it does: online or game
 * @property {string|null} mode
 * @property {number} seen when the player was last online
 * @property {Set<string>} friends
 * @property {Set<string>} incoming
 * @property {Set<string>} outgoing
 * @property {{uid: string, at: number}[]} recent newest first
 * @property {string|null} party the party id
 * @property {{party: string, from: string, until: number}[]} invites
 * @property {{room: string, from: string, until: number}[]} roomInvites
 * @property {Set<SocialConn>} sockets
 * @property {object[]} outbox what a puppet was sent, for the controls (social.js)
 * @property {Record<string, number[]>} tries by kind: when the player last did a counted thing
 * @property {number} [frameAt] the account's frames this second, and when it began
 * @property {number} [frames]
 */

/**
 * @typedef {object} Party
 * @property {string} id
 * @property {string} leader
 * @property {string[]} members
 * @property {boolean} queued
 * @property {string|null} format
 * @property {boolean} waiting the search waits for a member who plays
 * @property {Map<string, string>} tickets each member's search ticket
 */

/** @typedef {{days: number, last: number|null, keptMonth: number|null}} Streak */

/**
 * A friends socket's record: the account it signed in as, what its page
 * said it does, and the snapshot texts it was sent last.
 * @typedef {object} SocialConn
 * @property {string} id
 * @property {string|null} uid
 * @property {Record<string, string>|null} last
 * @property {string} [state]
 * @property {string|null} [mode]
 * @property {any} [ws] the socket itself (social.js; never read here)
 */

/** @typedef {{players: Map<string, Player>, parties: Map<string, Party>, streaks: Map<string, Streak>}} SocialState */

/**
 * What a message asks to be sent, in order.
 * @typedef {{to: Player, msg: object} | {conn: SocialConn, msg: object} | {whole: SocialConn} | {flush: true}} SocialOut
 * `to`: to every socket of a player (a puppet's outbox). `conn`: to one
 * socket. `whole`: that socket gets its whole snapshot at the next flush.
 * `flush`: every socket whose snapshot changed is sent what changed.
 */

/**
 * What a message reads outside the state.
 * @typedef {object} SocialEnv
 * @property {number} now
 * @property {number} inviteMs how long a party or room invite lasts
 * @property {(token: string) => any} [account] the account an access token signs in, or null
 */

/** @returns {SocialState} */
export function newSocial() {
  return { players: new Map(), parties: new Map(), streaks: new Map() };
}

/**
 * The streak of a pair as a FriendEntry shows it, or null: days in a row,
 * at risk when the last day together was yesterday, lost (and keepable) when
 * it was the day before.
 */
export function streakView(st, today, keepUsed) {
  if (!st || st.days < 2) return null;
  const gap = today - st.last;
  if (gap <= 0) return { days: st.days, risk: false, lost: false };
  if (gap === 1) return { days: st.days, risk: true, lost: false };
  if (gap === 2 && !keepUsed) return { days: st.days, risk: false, lost: true };
  return null;
}

// ── Players ──

function newCode(st) {
  for (;;) {
    let s = '';
    for (let i = 0; i < 6; i++) s += CODE_CHARS[randomInt(CODE_CHARS.length)];
    if (![...st.players.values()].some((p) => p.code === s)) return s;
  }
}

/**
 * A new player with a friend code of its own; `fields` set the rest.
 * @param {SocialState} st
 * @param {string} uid
 * @param {Partial<Player>} fields
 */
export function makePlayer(st, uid, fields) {
  /** @type {Player} */
  const p = {
    uid,
    code: newCode(st),
    account: null,
    name: null,
    avatar: null,
    puppet: false,
    online: false,
    state: 'online',
    mode: null,
    seen: 0,
    friends: new Set(),
    incoming: new Set(),
    outgoing: new Set(),
    recent: [],
    party: null,
    invites: [],
    roomInvites: [],
    sockets: new Set(),
    outbox: [],
    tries: {},
    ...fields,
  };
  st.players.set(uid, p);
  return p;
}

export function nameOf(p) {
  const n = p.account ? p.account.name : p.name;
  return typeof n === 'string' && n ? n : 'Player';
}
const avatarOf = (p) => (p.account ? p.account.equipped?.avatar ?? null : p.avatar ?? null);
const face = (p) => ({ uid: p.uid, name: nameOf(p), avatar: avatarOf(p) });
export const isOnline = (p) => (p.puppet ? p.online : p.sockets.size > 0);
const pick = ({ name, avatar }) => ({ name, avatar });

/** @param {SocialOut[]} out */
const fail = (out, p, word) => out.push({ to: p, msg: { t: 'socialError', m: word } });

// ── Snapshots ──

function partyView(st, p) {
  const party = p.party ? st.parties.get(p.party) : null;
  if (!party) return { leader: p.uid, members: [face(p)], queued: false };
  return {
    leader: party.leader,
    members: party.members.map((u) => face(st.players.get(u))),
    queued: party.queued,
  };
}

function friendEntry(st, p, f, today) {
  const streak = st.streaks.get(pairKey(p.uid, f.uid));
  const online = isOnline(f);
  const state = !online ? 'offline' : f.state === 'game' ? 'game' : 'online';
  const entry = {
    uid: f.uid,
    name: nameOf(f),
    avatar: avatarOf(f),
    state,
    mode: state === 'game' ? f.mode : null,
    party: Boolean(f.party && st.parties.get(f.party)?.members.length >= 2),
    seen: f.seen,
  };
  const keepUsed = streak != null && streak.keptMonth === monthOf(today);
  const s = streakView(streak, today, keepUsed);
  if (s) entry.streak = s;
  return entry;
}

/**
 * What player `p`'s page shows of the service at `now`.
 * @param {SocialState} st
 * @param {Player} p
 */
export function snapshot(st, p, now) {
  const today = thaiDay(now);
  const rel = (u) =>
    p.friends.has(u) ? 'friend' : p.outgoing.has(u) ? 'sent' : p.incoming.has(u) ? 'got' : undefined;
  const person = (u) => face(st.players.get(u));
  return {
    me: p.uid,
    code: p.code,
    friends: [...p.friends].map((u) => friendEntry(st, p, st.players.get(u), today)),
    incoming: [...p.incoming].map(person),
    outgoing: [...p.outgoing].map(person),
    recent: p.recent.map((r) => ({ ...person(r.uid), at: r.at, ...(rel(r.uid) ? { rel: rel(r.uid) } : {}) })),
    invites: p.invites
      .filter((i) => i.until > now)
      .map((i) => ({ party: i.party, from: pick(person(i.from)), until: i.until })),
    roomInvites: p.roomInvites
      .filter((i) => i.until > now)
      .map((i) => ({ room: i.room, from: pick(person(i.from)), until: i.until })),
    party: partyView(st, p),
  };
}

/**
 * The `social` message that brings a page from the snapshot texts it was sent
 * (`last`) to `snap`, and the texts it then holds; null when nothing changed.
 * The page merges each field it gets, so an unchanged field stays out; a
 * missing `roomInvites` means none, so a list that has any goes every time.
 * `whole` sends every field.
 * @param {Record<string, string>|null} last
 * @param {ReturnType<typeof snapshot>} snap
 * @param {boolean} whole
 */
export function snapshotFrame(last, snap, whole) {
  const sent = whole ? {} : last;
  const msg = { t: 'social' };
  const texts = {};
  let changed = false;
  for (const [k, v] of Object.entries(snap)) {
    texts[k] = JSON.stringify(v);
    if (texts[k] === sent[k]) continue;
    msg[k] = v;
    changed = true;
  }
  if (!changed && !whole) return null;
  if (snap.roomInvites.length) msg.roomInvites = snap.roomInvites;
  return { msg, texts };
}

/**
 * Expired invites leave the lists. The time the next one expires, or Infinity.
 * @param {SocialState} st
 */
export function dropExpired(st, now) {
  let next = Infinity;
  for (const p of st.players.values()) {
    p.invites = p.invites.filter((i) => i.until > now);
    p.roomInvites = p.roomInvites.filter((i) => i.until > now);
    for (const i of [...p.invites, ...p.roomInvites]) next = Math.min(next, i.until);
  }
  return next;
}

// ── Rate limits ──

/** True when the account of `p` may have one more frame acted on this second (and counts it). */
export function accountFrame(p, now) {
  if (!(now - (p.frameAt ?? 0) < 1000)) {
    p.frameAt = now;
    p.frames = 0;
  }
  p.frames = (p.frames ?? 0) + 1;
  return p.frames <= ACCOUNT_FRAMES_PER_SECOND;
}

/** True when `p` may do `what` once more in the minute before `now` (and counts it). */
function allowed(p, what, max, now) {
  const list = (p.tries[what] ??= []).filter((at) => now - at < MINUTE);
  p.tries[what] = list;
  if (list.length >= max) return false;
  list.push(now);
  return true;
}

// ── Friends ──

/** Forgets the requests between `a` and `b`, either way. */
function dropRequests(a, b) {
  a.incoming.delete(b.uid);
  a.outgoing.delete(b.uid);
  b.incoming.delete(a.uid);
  b.outgoing.delete(a.uid);
}

function befriend(a, b) {
  dropRequests(a, b);
  a.friends.add(b.uid);
  b.friends.add(a.uid);
}

/**
 * A friend request from `p` to `q`, or friendship when `q` asked first.
 * @param {SocialOut[]} out
 */
function request(p, q, out) {
  if (q === p) return fail(out, p, 'self');
  if (p.friends.has(q.uid)) return fail(out, p, 'already');
  if (p.friends.size >= FRIENDS_MAX) return fail(out, p, 'full');
  if (q.friends.size >= FRIENDS_MAX) return fail(out, p, 'their full');
  if (p.incoming.has(q.uid)) {
    befriend(p, q);
    out.push({ to: p, msg: { t: 'socialDone', m: 'added' } });
    return;
  }
  if (!p.outgoing.has(q.uid)) {
    if (p.outgoing.size >= REQUESTS_MAX) return fail(out, p, 'too many');
    p.outgoing.add(q.uid);
    q.incoming.add(p.uid);
  }
  out.push({ to: p, msg: { t: 'socialDone', m: 'sent' } });
}

function unfriend(p, q) {
  p.friends.delete(q.uid);
  q.friends.delete(p.uid);
  dropRequests(p, q);
}

function cardOf(p) {
  const a = p.account;
  if (!a) return { avatar: p.avatar ?? null, back: null, games: 0, wins: 0, owned: [], slots: 1, showcase: [], ach: [] };
  return publicCard(a);
}

/**
 * Two players finished a game together at `at`: each is the other's recent
 * player; their streak goes on.
 * @param {SocialState} st
 */
export function played(st, a, b, at) {
  for (const [x, y] of [[a, b], [b, a]]) {
    x.recent = [{ uid: y.uid, at }, ...x.recent.filter((r) => r.uid !== y.uid)].slice(0, RECENT_MAX);
  }
  const k = pairKey(a.uid, b.uid);
  const day = thaiDay(at);
  const streak = st.streaks.get(k) ?? { days: 0, last: null, keptMonth: null };
  if (streak.last === day) return;
  streak.days = streak.last === day - 1 ? streak.days + 1 : 1;
  streak.last = day;
  st.streaks.set(k, streak);
}

/**
 * Accounts (by id) that finished a game together; true when a pair of them
 * use the service (their snapshots changed).
 * @param {SocialState} st
 * @param {string[]} ids
 */
export function playedTogether(st, ids, at) {
  const ps = [...new Set(ids)].map((id) => st.players.get(id)).filter(Boolean);
  for (let i = 0; i < ps.length; i++) for (let j = i + 1; j < ps.length; j++) played(st, ps[i], ps[j], at);
  return ps.length > 1;
}

/**
 * A pair's streak as given (the controls).
 * @param {SocialState} st
 * @param {Streak} streak
 */
export function setStreak(st, a, b, streak) {
  st.streaks.set(pairKey(a.uid, b.uid), streak);
}

/** @param {SocialOut[]} out */
function keepStreak(st, p, q, now, out) {
  const streak = st.streaks.get(pairKey(p.uid, q.uid));
  const today = thaiDay(now);
  const view = p.friends.has(q.uid) && streak ? streakView(streak, today, streak.keptMonth === monthOf(today)) : null;
  if (!view?.lost) return fail(out, p, 'streak');
  streak.last = today - 1; // kept: playing today carries it on
  streak.keptMonth = monthOf(today);
  out.push({ to: p, msg: { t: 'socialDone', m: 'kept' } });
}

// ── Parties ──

/** @returns {Party|null} */
export function partyOf(st, p) {
  return p.party ? st.parties.get(p.party) ?? null : null;
}

function newParty(st, p) {
  /** @type {Party} */
  const party = { id: randomUUID(), leader: p.uid, members: [p.uid], queued: false, format: null, waiting: false, tickets: new Map() };
  st.parties.set(party.id, party);
  p.party = party.id;
  return party;
}

// The party id travels in every invite, so it proves nothing: each member's
// page searches under a ticket of its own, which only that member is sent.
function ticketOf(party, uid) {
  let t = party.tickets.get(uid);
  if (!t) party.tickets.set(uid, (t = `${party.id}.${randomBytes(12).toString('base64url')}`));
  return t;
}

/**
 * `p` leaves its party: the lead passes on; a party nobody is left in ends.
 * @param {SocialOut[]} out
 */
function leaveParty(st, p, out) {
  const party = partyOf(st, p);
  p.party = null;
  if (!party) return;
  if (party.queued) stopSearch(st, party, out);
  party.members = party.members.filter((u) => u !== p.uid);
  party.tickets.delete(p.uid);
  if (party.leader === p.uid && party.members.length) party.leader = party.members[0];
  if (!party.members.length) {
    st.parties.delete(party.id);
    for (const q of st.players.values()) q.invites = q.invites.filter((i) => i.party !== party.id);
  }
}

function busyMember(st, party) {
  for (const u of party.members) {
    const q = st.players.get(u);
    if (isOnline(q) && q.state === 'game') return q;
  }
  return null;
}

/**
 * The search starts once no member is playing; until then every other member hears who holds it up.
 * @param {SocialOut[]} out
 */
function startSearch(st, party, out) {
  const busy = busyMember(st, party);
  if (busy) {
    party.waiting = true;
    for (const u of party.members) {
      if (u !== busy.uid) out.push({ to: st.players.get(u), msg: { t: 'partyBusy', mode: busy.mode === 'tutorial' ? 'tutorial' : 'game', name: nameOf(busy) } });
    }
    return;
  }
  party.waiting = false;
  for (const u of party.members) {
    out.push({ to: st.players.get(u), msg: { t: 'partyQueue', format: party.format, party: ticketOf(party, u), size: party.members.length } });
  }
}

/** @param {SocialOut[]} out */
function stopSearch(st, party, out) {
  if (!party.queued) return;
  party.queued = false;
  party.waiting = false;
  for (const u of party.members) out.push({ to: st.players.get(u), msg: { t: 'partyUnqueue', party: ticketOf(party, u) } });
}

/**
 * Who a search ticket belongs to, while that member's party searches:
 * `{party, uid, size}`, else null (matchmaking gathers the members by it).
 * @param {SocialState} st
 */
export function partyMember(st, ticket) {
  if (typeof ticket !== 'string') return null;
  const party = st.parties.get(ticket.slice(0, ticket.indexOf('.')));
  if (!party || !party.queued) return null;
  for (const [uid, t] of party.tickets) {
    if (t === ticket && party.members.includes(uid)) return { party: party.id, uid, size: party.members.length };
  }
  return null;
}

/**
 * A party's search ended in a match; false when there is no such party.
 * @param {SocialState} st
 */
export function partyMatched(st, id) {
  const party = st.parties.get(id);
  if (!party) return false;
  party.queued = false;
  party.waiting = false;
  return true;
}

// ── What a player asks ──

/**
 * @typedef {(st: SocialState, p: Player, m: any, env: SocialEnv, conn: SocialConn|null, out: SocialOut[]) => void} Handler
 */

/** @type {Record<string, Handler>} */
const ON = {
  refresh(st, p, m, env, conn, out) {
    if (conn) out.push({ whole: conn });
  },
  status(st, p, m, env, conn, out) {
    if (!STATES.includes(m.state)) return;
    const mode = m.state === 'game' && MODES.includes(m.mode) ? m.mode : null;
    if (conn) {
      // each tab says what it does; a player playing in any tab is in a game
      Object.assign(conn, { state: m.state, mode });
      const playing = [...p.sockets].find((c) => c.state === 'game');
      p.state = playing ? 'game' : 'online';
      p.mode = playing ? playing.mode : null;
    } else {
      p.state = m.state;
      p.mode = mode;
    }
    // a waiting search goes once nobody is playing any more
    const party = partyOf(st, p);
    if (party?.queued && party.waiting && !busyMember(st, party)) startSearch(st, party, out);
  },
  add(st, p, m, env, conn, out) {
    if (!allowed(p, 'code', CODE_TRIES_PER_MIN, env.now)) return fail(out, p, 'too many');
    const code = typeof m.code === 'string' ? m.code : '';
    const q = CODE_RE.test(code) ? [...st.players.values()].find((x) => x.code === code) : null;
    if (!q) return fail(out, p, 'no code');
    request(p, q, out);
  },
  request(st, p, m, env, conn, out) {
    const q = uidArg(st, m);
    if (!q) return fail(out, p, 'unavailable');
    request(p, q, out);
  },
  accept(st, p, m, env, conn, out) {
    const q = uidArg(st, m);
    if (!q || !p.incoming.has(q.uid)) return fail(out, p, 'unavailable');
    if (p.friends.size >= FRIENDS_MAX) return fail(out, p, 'full');
    if (q.friends.size >= FRIENDS_MAX) return fail(out, p, 'their full');
    befriend(p, q);
    out.push({ to: p, msg: { t: 'socialDone', m: 'added' } });
  },
  drop(st, p, m) {
    const q = uidArg(st, m);
    if (q) unfriend(p, q);
  },
  card(st, p, m, env, conn, out) {
    const q = uidArg(st, m);
    if (!q) return fail(out, p, 'unavailable');
    out.push({ to: p, msg: { t: 'friendCard', name: nameOf(q), card: cardOf(q) } });
  },
  invite(st, p, m, env, conn, out) {
    const q = uidArg(st, m);
    if (!q || !p.friends.has(q.uid)) return fail(out, p, 'unavailable');
    if (!isOnline(q) || q.state !== 'online') return fail(out, p, 'not online');
    let party = partyOf(st, p);
    if (party && party.leader !== p.uid) return fail(out, p, 'unavailable');
    if (party?.queued) return fail(out, p, 'unavailable');
    if (party && party.members.length >= PARTY_MAX) return fail(out, p, 'party full');
    if (party?.members.includes(q.uid)) return;
    // invite and leave in a loop made a fresh party, and a fresh invite, every time
    if (!allowed(p, 'invite', PARTY_INVITES_PER_MIN, env.now)) return fail(out, p, 'too many');
    party ??= newParty(st, p);
    q.invites = [...q.invites.filter((i) => i.party !== party.id), { party: party.id, from: p.uid, until: env.now + env.inviteMs }];
  },
  join(st, p, m, env, conn, out) {
    const inv = p.invites.find((i) => i.party === m.party && i.until > env.now);
    const party = inv ? st.parties.get(inv.party) : null;
    if (!party) {
      p.invites = p.invites.filter((i) => i.party !== m.party);
      return fail(out, p, 'invite gone');
    }
    if (party.members.length >= PARTY_MAX) return fail(out, p, 'party full');
    if (party.queued) return fail(out, p, 'unavailable');
    p.invites = p.invites.filter((i) => i.party !== party.id);
    if (party.members.includes(p.uid)) return;
    leaveParty(st, p, out);
    party.members.push(p.uid);
    p.party = party.id;
  },
  ignore(st, p, m) {
    p.invites = p.invites.filter((i) => i.party !== m.party);
  },
  kick(st, p, m, env, conn, out) {
    const party = partyOf(st, p);
    const q = uidArg(st, m);
    if (!party || party.leader !== p.uid || !q || q === p || !party.members.includes(q.uid)) return fail(out, p, 'unavailable');
    if (party.queued) return fail(out, p, 'unavailable');
    leaveParty(st, q, out);
  },
  leave(st, p, m, env, conn, out) {
    leaveParty(st, p, out);
  },
  keepStreak(st, p, m, env, conn, out) {
    const q = uidArg(st, m);
    if (!q) return fail(out, p, 'streak');
    keepStreak(st, p, q, env.now, out);
  },
  roomInvite(st, p, m, env, conn, out) {
    const q = uidArg(st, m);
    const room = typeof m.room === 'string' && ROOM_RE.test(m.room) ? m.room : null;
    if (!q || !room || !p.friends.has(q.uid)) return fail(out, p, 'unavailable');
    if (!isOnline(q) || q.state !== 'online') return fail(out, p, 'not online');
    if (!allowed(p, 'roomInvite', ROOM_INVITES_PER_MIN, env.now)) return fail(out, p, 'too many');
    // one live room invite from each friend: a newer one takes the older one's place
    q.roomInvites = [...q.roomInvites.filter((i) => i.room !== room && i.from !== p.uid), { room, from: p.uid, until: env.now + env.inviteMs }];
  },
  roomIgnore(st, p, m) {
    p.roomInvites = p.roomInvites.filter((i) => i.room !== m.room);
  },
  format(st, p, m, env, conn, out) {
    const party = partyOf(st, p);
    if (!party || party.leader !== p.uid || party.queued) return fail(out, p, 'unavailable');
    if (!QUEUE_FORMATS.includes(m.format)) return fail(out, p, 'unavailable');
    party.format = m.format;
  },
  queue(st, p, m, env, conn, out) {
    const party = partyOf(st, p);
    if (!party || party.leader !== p.uid || party.members.length < 2 || party.queued) return fail(out, p, 'unavailable');
    if (!party.format || !partyFits(party.format, party.members.length)) return fail(out, p, 'unavailable');
    party.queued = true;
    startSearch(st, party, out);
  },
  unqueue(st, p, m, env, conn, out) {
    const party = partyOf(st, p);
    if (party) stopSearch(st, party, out);
  },
  changed() {}, // names and avatars are read from the account at every snapshot
};

function uidArg(st, m) {
  return typeof m.uid === 'string' && m.uid.length <= UID_MAX ? st.players.get(m.uid) ?? null : null;
}

/**
 * Does message `m` as player `p` (a socket's, with `conn`, or a puppet's
 * through the controls); what must be sent is added to `out` (also returned).
 * @param {SocialState} st
 * @param {Player} p
 * @param {any} m
 * @param {SocialEnv} env
 * @param {SocialConn|null} [conn]
 * @param {SocialOut[]} [out]
 */
export function socialMessage(st, p, m, env, conn = null, out = []) {
  if (Object.hasOwn(ON, m.t)) ON[m.t](st, p, m, env, conn, out);
  return out;
}

/**
 * A socket signs in with an access token: it speaks as that account from now
 * on (a socket signed in as another account leaves that one first).
 * @param {SocialOut[]} out
 */
function signIn(st, conn, m, env, out) {
  const token = typeof m.token === 'string' && m.token.length <= TOKEN_MAX ? m.token : null;
  const a = token ? env.account?.(token) ?? null : null;
  if (!a) {
    out.push({ conn, msg: { t: 'socialError', m: 'sign in' } });
    return;
  }
  if (conn.uid && conn.uid !== a.id) detach(st, conn, env.now);
  const p = st.players.get(a.id) ?? makePlayer(st, a.id, {});
  if (!p.sockets.has(conn) && p.sockets.size >= SOCKETS_PER_ACCOUNT) {
    out.push({ conn, msg: { t: 'socialError', m: 'too many' } });
    return;
  }
  p.account = a;
  if (!p.sockets.has(conn)) {
    p.sockets.add(conn);
    if (p.sockets.size === 1) {
      p.state = 'online';
      p.mode = null;
      p.seen = env.now;
    }
  }
  conn.uid = a.id;
  out.push({ whole: conn });
}

/**
 * A socket speaks for no account any more (closed, or signed in as another).
 * @param {SocialState} st
 * @param {SocialConn} conn
 */
export function detach(st, conn, now) {
  const p = conn.uid ? st.players.get(conn.uid) : null;
  conn.uid = null;
  conn.last = null;
  if (!p) return;
  p.sockets.delete(conn);
  if (!p.sockets.size) p.seen = now;
  // what the tabs still open say
  const playing = [...p.sockets].find((c) => c.state === 'game');
  p.state = playing ? 'game' : 'online';
  p.mode = playing ? playing.mode : null;
}

/**
 * A message read from friends socket `conn`. Only a signed-in socket acts, as
 * its account and within the account's frames a second; a player id from the
 * client is never taken for who is speaking. What must be sent is added to
 * `out` (also returned).
 * @param {SocialState} st
 * @param {SocialConn} conn
 * @param {any} m
 * @param {SocialEnv} env
 * @param {SocialOut[]} [out]
 */
export function socialFrame(st, conn, m, env, out = []) {
  if (typeof m.t !== 'string') return out;
  if (m.t === 'ping') {
    out.push({ conn, msg: { t: 'pong' } });
    return out;
  }
  if (m.t === 'auth') signIn(st, conn, m, env, out);
  else {
    const p = conn.uid ? st.players.get(conn.uid) : null;
    if (!p || !p.account) {
      out.push({ conn, msg: { t: 'socialError', m: 'sign in' } });
      return out;
    }
    if (!accountFrame(p, env.now)) return out; // the account's other sockets spent this second
    socialMessage(st, p, m, env, conn, out);
  }
  out.push({ flush: true });
  return out;
}
