// The friends socket `/social`: friend codes, requests, friends, players met
// lately, streaks, parties and invites, in memory. A socket acts only as the
// account its `auth` token signs in; a player id from the client is never
// taken for who is speaking. Players without a socket ("puppets") are made and
// moved by the controls, so one page can be tested alone.
import { randomBytes, randomInt, randomUUID } from 'node:crypto';
import { WebSocketServer } from 'ws';
import { FRIENDS_MAX, PARTY_MAX, QUEUE_FORMATS, partyFits } from '../public/game/engine.js';
import { publicCard } from './accounts.js';
import { thaiDay } from '../public/game/quests.js';
import { ROOM_RE, olderVersion } from './http.js';
import { readFrame, flooding } from './frames.js';

export const SOCIAL_DEFAULTS = {
  inviteMs: 60000, // how long a party or room invite lasts
};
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

/** @typedef {ReturnType<typeof createSocial>} Social */

/** @param {import('./context.js').StandInCtx} ctx */
export function createSocial(ctx) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: 8 * 1024 });
  /** @type {Map<string, any>} by user id */
  const players = new Map();
  /** @type {Map<string, any>} by party id */
  const parties = new Map();
  /** @type {Map<string, {days: number, last: number, keptMonth: number|null}>} by pair */
  const streaks = new Map();
  const conns = new Set();
  let expiry = null;
  /** @type {Set<any>|null} sockets owed a whole snapshot at the flush planned for this tick, or null when none is planned */
  let planned = null;
  let nextConn = 1;

  const cfg = (k) => ctx.config[k] ?? SOCIAL_DEFAULTS[k];

  // ── Players ──

  function newCode() {
    for (;;) {
      let s = '';
      for (let i = 0; i < 6; i++) s += CODE_CHARS[randomInt(CODE_CHARS.length)];
      if (![...players.values()].some((p) => p.code === s)) return s;
    }
  }

  function makePlayer(uid, fields) {
    const p = {
      uid,
      code: newCode(),
      account: null, // the live account record of a signed-in player
      name: null, // a puppet's name
      avatar: null,
      puppet: false,
      online: false, // a puppet's presence
      state: 'online', // what the player says it does: online or game
      mode: null,
      seen: 0,
      friends: new Set(),
      incoming: new Set(),
      outgoing: new Set(),
      recent: [], // {uid, at}, newest first
      party: null, // party id
      invites: [], // {party, from: uid, until}
      roomInvites: [], // {room, from: uid, until}
      sockets: new Set(),
      outbox: [], // what a puppet was sent, for the controls
      tries: {}, // by kind: when the player last did a counted thing (room invites, code tries)
      ...fields,
    };
    players.set(uid, p);
    return p;
  }

  function nameOf(p) {
    const n = p.account ? p.account.name : p.name;
    return typeof n === 'string' && n ? n : 'Player';
  }
  const avatarOf = (p) => (p.account ? p.account.equipped?.avatar ?? null : p.avatar ?? null);
  const face = (p) => ({ uid: p.uid, name: nameOf(p), avatar: avatarOf(p) });
  const isOnline = (p) => (p.puppet ? p.online : p.sockets.size > 0);

  // ── Messages ──

  function sendTo(p, m) {
    if (p.puppet) {
      p.outbox.push(m);
      if (p.outbox.length > 200) p.outbox.shift();
      return;
    }
    const text = JSON.stringify(m);
    for (const c of p.sockets) if (c.ws.readyState === c.ws.OPEN) c.ws.send(text);
  }

  function sendConn(c, m) {
    if (c.ws.readyState === c.ws.OPEN) c.ws.send(JSON.stringify(m));
  }

  const fail = (p, word) => sendTo(p, { t: 'socialError', m: word });

  // ── Snapshots ──

  function partyView(p) {
    const party = p.party ? parties.get(p.party) : null;
    if (!party) return { leader: p.uid, members: [face(p)], queued: false };
    return {
      leader: party.leader,
      members: party.members.map((u) => face(players.get(u))),
      queued: party.queued,
    };
  }

  function friendEntry(p, f, today) {
    const st = streaks.get(pairKey(p.uid, f.uid));
    const online = isOnline(f);
    const state = !online ? 'offline' : f.state === 'game' ? 'game' : 'online';
    const entry = {
      uid: f.uid,
      name: nameOf(f),
      avatar: avatarOf(f),
      state,
      mode: state === 'game' ? f.mode : null,
      party: Boolean(f.party && parties.get(f.party)?.members.length >= 2),
      seen: f.seen,
    };
    const keepUsed = st != null && st.keptMonth === monthOf(today);
    const s = streakView(st, today, keepUsed);
    if (s) entry.streak = s;
    return entry;
  }

  function snapshot(p, now = Date.now()) {
    const today = thaiDay(now);
    const rel = (u) =>
      p.friends.has(u) ? 'friend' : p.outgoing.has(u) ? 'sent' : p.incoming.has(u) ? 'got' : undefined;
    const person = (u) => face(players.get(u));
    return {
      me: p.uid,
      code: p.code,
      friends: [...p.friends].map((u) => friendEntry(p, players.get(u), today)),
      incoming: [...p.incoming].map(person),
      outgoing: [...p.outgoing].map(person),
      recent: p.recent.map((r) => ({ ...person(r.uid), at: r.at, ...(rel(r.uid) ? { rel: rel(r.uid) } : {}) })),
      invites: p.invites
        .filter((i) => i.until > now)
        .map((i) => ({ party: i.party, from: pick(person(i.from)), until: i.until })),
      roomInvites: p.roomInvites
        .filter((i) => i.until > now)
        .map((i) => ({ room: i.room, from: pick(person(i.from)), until: i.until })),
      party: partyView(p),
    };
  }
  const pick = ({ name, avatar }) => ({ name, avatar });

  /**
   * Sends every signed-in socket what changed in its snapshot since the last
   * one it was sent: the page merges each field it gets, so an unchanged field
   * stays out. A missing `roomInvites` means none, so a list that has any goes
   * every time. A socket in `force` gets the whole snapshot.
   */
  function flush(force = null) {
    const now = Date.now();
    for (const c of conns) {
      if (!c.uid) continue;
      const p = players.get(c.uid);
      if (!p) continue;
      const snap = snapshot(p, now);
      const whole = !c.last || Boolean(force && force.has(c));
      const sent = whole ? {} : c.last;
      const out = { t: 'social' };
      const texts = {};
      let changed = false;
      for (const [k, v] of Object.entries(snap)) {
        texts[k] = JSON.stringify(v);
        if (texts[k] === sent[k]) continue;
        out[k] = v;
        changed = true;
      }
      if (!changed && !whole) continue;
      if (snap.roomInvites.length) out.roomInvites = snap.roomInvites;
      c.last = texts;
      if (c.ws.readyState === c.ws.OPEN) c.ws.send(JSON.stringify(out));
    }
    armExpiry(now);
  }

  /**
   * Plans one flush for the end of this tick, however many frames ask for it:
   * each flush builds every socket's snapshot, so one per frame let a flood
   * spread over many sockets hold the process.
   */
  function flushSoon(force) {
    if (!planned) {
      planned = new Set();
      setImmediate(() => {
        const whole = planned;
        planned = null;
        flush(whole);
      });
    }
    for (const c of force) planned.add(c);
  }

  /** True when the account of `p` may have one more frame acted on this second (and counts it). */
  function accountFrame(p, now) {
    if (!(now - (p.frameAt ?? 0) < 1000)) {
      p.frameAt = now;
      p.frames = 0;
    }
    p.frames = (p.frames ?? 0) + 1;
    return p.frames <= ACCOUNT_FRAMES_PER_SECOND;
  }

  /** True when `p` may do `what` once more this minute (and counts it). */
  function allowed(p, what, max, now = Date.now()) {
    const list = (p.tries[what] ??= []).filter((at) => now - at < MINUTE);
    p.tries[what] = list;
    if (list.length >= max) return false;
    list.push(now);
    return true;
  }

  // Expired invites leave the lists, and the snapshots that showed them are sent again.
  function armExpiry(now) {
    clearTimeout(expiry);
    expiry = null;
    let next = Infinity;
    for (const p of players.values()) {
      p.invites = p.invites.filter((i) => i.until > now);
      p.roomInvites = p.roomInvites.filter((i) => i.until > now);
      for (const i of [...p.invites, ...p.roomInvites]) next = Math.min(next, i.until);
    }
    if (next === Infinity) return;
    expiry = setTimeout(() => flush(), Math.max(0, next - now) + 20);
    expiry.unref?.();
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

  /** A friend request from `p` to `q`, or friendship when `q` asked first. */
  function request(p, q) {
    if (q === p) return fail(p, 'self');
    if (p.friends.has(q.uid)) return fail(p, 'already');
    if (p.friends.size >= FRIENDS_MAX) return fail(p, 'full');
    if (q.friends.size >= FRIENDS_MAX) return fail(p, 'their full');
    if (p.incoming.has(q.uid)) {
      befriend(p, q);
      return sendTo(p, { t: 'socialDone', m: 'added' });
    }
    if (!p.outgoing.has(q.uid)) {
      if (p.outgoing.size >= REQUESTS_MAX) return fail(p, 'too many');
      p.outgoing.add(q.uid);
      q.incoming.add(p.uid);
    }
    sendTo(p, { t: 'socialDone', m: 'sent' });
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

  /** Two players finished a game together: each is the other's recent player; their streak goes on. */
  function played(a, b, at = Date.now()) {
    for (const [x, y] of [[a, b], [b, a]]) {
      x.recent = [{ uid: y.uid, at }, ...x.recent.filter((r) => r.uid !== y.uid)].slice(0, RECENT_MAX);
    }
    const k = pairKey(a.uid, b.uid);
    const day = thaiDay(at);
    const st = streaks.get(k) ?? { days: 0, last: null, keptMonth: null };
    if (st.last === day) return;
    st.days = st.last === day - 1 ? st.days + 1 : 1;
    st.last = day;
    streaks.set(k, st);
  }

  function keepStreak(p, q) {
    const st = streaks.get(pairKey(p.uid, q.uid));
    const today = thaiDay();
    const view = p.friends.has(q.uid) && st ? streakView(st, today, st.keptMonth === monthOf(today)) : null;
    if (!view?.lost) return fail(p, 'streak');
    st.last = today - 1; // kept: playing today carries it on
    st.keptMonth = monthOf(today);
    sendTo(p, { t: 'socialDone', m: 'kept' });
  }

  // ── Parties ──

  function partyOf(p) {
    return p.party ? parties.get(p.party) ?? null : null;
  }

  function newParty(p) {
    const party = { id: randomUUID(), leader: p.uid, members: [p.uid], queued: false, format: null, waiting: false, tickets: new Map() };
    parties.set(party.id, party);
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

  /** `p` leaves its party: the lead passes on; a party nobody is left in ends. */
  function leaveParty(p) {
    const party = partyOf(p);
    p.party = null;
    if (!party) return;
    if (party.queued) stopSearch(party);
    party.members = party.members.filter((u) => u !== p.uid);
    party.tickets.delete(p.uid);
    if (party.leader === p.uid && party.members.length) party.leader = party.members[0];
    if (!party.members.length) {
      parties.delete(party.id);
      for (const q of players.values()) q.invites = q.invites.filter((i) => i.party !== party.id);
    }
  }

  function busyMember(party) {
    for (const u of party.members) {
      const q = players.get(u);
      if (isOnline(q) && q.state === 'game') return q;
    }
    return null;
  }

  /** The search starts once no member is playing; until then every other member hears who holds it up. */
  function startSearch(party) {
    const busy = busyMember(party);
    if (busy) {
      party.waiting = true;
      for (const u of party.members) {
        if (u !== busy.uid) sendTo(players.get(u), { t: 'partyBusy', mode: busy.mode === 'tutorial' ? 'tutorial' : 'game', name: nameOf(busy) });
      }
      return;
    }
    party.waiting = false;
    for (const u of party.members) {
      sendTo(players.get(u), { t: 'partyQueue', format: party.format, party: ticketOf(party, u), size: party.members.length });
    }
  }

  function stopSearch(party) {
    if (!party.queued) return;
    party.queued = false;
    party.waiting = false;
    for (const u of party.members) sendTo(players.get(u), { t: 'partyUnqueue', party: ticketOf(party, u) });
  }

  // ── What a player asks ──

  const uidArg = (m) => (typeof m.uid === 'string' && m.uid.length <= UID_MAX ? players.get(m.uid) ?? null : null);

  const ON = {
    refresh: (p, m, conn) => conn && conn.force.add(conn),
    status(p, m, conn) {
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
      const party = partyOf(p);
      if (party?.queued && party.waiting && !busyMember(party)) startSearch(party);
    },
    add(p, m) {
      if (!allowed(p, 'code', CODE_TRIES_PER_MIN)) return fail(p, 'too many');
      const code = typeof m.code === 'string' ? m.code : '';
      const q = CODE_RE.test(code) ? [...players.values()].find((x) => x.code === code) : null;
      if (!q) return fail(p, 'no code');
      request(p, q);
    },
    request(p, m) {
      const q = uidArg(m);
      if (!q) return fail(p, 'unavailable');
      request(p, q);
    },
    accept(p, m) {
      const q = uidArg(m);
      if (!q || !p.incoming.has(q.uid)) return fail(p, 'unavailable');
      if (p.friends.size >= FRIENDS_MAX) return fail(p, 'full');
      if (q.friends.size >= FRIENDS_MAX) return fail(p, 'their full');
      befriend(p, q);
      sendTo(p, { t: 'socialDone', m: 'added' });
    },
    drop(p, m) {
      const q = uidArg(m);
      if (q) unfriend(p, q);
    },
    card(p, m) {
      const q = uidArg(m);
      if (!q) return fail(p, 'unavailable');
      sendTo(p, { t: 'friendCard', name: nameOf(q), card: cardOf(q) });
    },
    invite(p, m) {
      const q = uidArg(m);
      if (!q || !p.friends.has(q.uid)) return fail(p, 'unavailable');
      if (!isOnline(q) || q.state !== 'online') return fail(p, 'not online');
      let party = partyOf(p);
      if (party && party.leader !== p.uid) return fail(p, 'unavailable');
      if (party?.queued) return fail(p, 'unavailable');
      if (party && party.members.length >= PARTY_MAX) return fail(p, 'party full');
      if (party?.members.includes(q.uid)) return;
      // invite and leave in a loop made a fresh party, and a fresh invite, every time
      if (!allowed(p, 'invite', PARTY_INVITES_PER_MIN)) return fail(p, 'too many');
      party ??= newParty(p);
      q.invites = [
        ...q.invites.filter((i) => i.party !== party.id),
        { party: party.id, from: p.uid, until: Date.now() + cfg('inviteMs') },
      ];
    },
    join(p, m) {
      const inv = p.invites.find((i) => i.party === m.party && i.until > Date.now());
      const party = inv ? parties.get(inv.party) : null;
      if (!party) {
        p.invites = p.invites.filter((i) => i.party !== m.party);
        return fail(p, 'invite gone');
      }
      if (party.members.length >= PARTY_MAX) return fail(p, 'party full');
      if (party.queued) return fail(p, 'unavailable');
      p.invites = p.invites.filter((i) => i.party !== party.id);
      if (party.members.includes(p.uid)) return;
      leaveParty(p);
      party.members.push(p.uid);
      p.party = party.id;
    },
    ignore(p, m) {
      p.invites = p.invites.filter((i) => i.party !== m.party);
    },
    kick(p, m) {
      const party = partyOf(p);
      const q = uidArg(m);
      if (!party || party.leader !== p.uid || !q || q === p || !party.members.includes(q.uid)) return fail(p, 'unavailable');
      if (party.queued) return fail(p, 'unavailable');
      leaveParty(q);
    },
    leave: (p) => leaveParty(p),
    keepStreak(p, m) {
      const q = uidArg(m);
      if (!q) return fail(p, 'streak');
      keepStreak(p, q);
    },
    roomInvite(p, m) {
      const q = uidArg(m);
      const room = typeof m.room === 'string' && ROOM_RE.test(m.room) ? m.room : null;
      if (!q || !room || !p.friends.has(q.uid)) return fail(p, 'unavailable');
      if (!isOnline(q) || q.state !== 'online') return fail(p, 'not online');
      if (!allowed(p, 'roomInvite', ROOM_INVITES_PER_MIN)) return fail(p, 'too many');
      // one live room invite from each friend: a newer one takes the older one's place
      q.roomInvites = [
        ...q.roomInvites.filter((i) => i.room !== room && i.from !== p.uid),
        { room, from: p.uid, until: Date.now() + cfg('inviteMs') },
      ];
    },
    roomIgnore(p, m) {
      p.roomInvites = p.roomInvites.filter((i) => i.room !== m.room);
    },
    format(p, m) {
      const party = partyOf(p);
      if (!party || party.leader !== p.uid || party.queued) return fail(p, 'unavailable');
      if (!QUEUE_FORMATS.includes(m.format)) return fail(p, 'unavailable');
      party.format = m.format;
    },
    queue(p) {
      const party = partyOf(p);
      if (!party || party.leader !== p.uid || party.members.length < 2 || party.queued) return fail(p, 'unavailable');
      if (!party.format || !partyFits(party.format, party.members.length)) return fail(p, 'unavailable');
      party.queued = true;
      startSearch(party);
    },
    unqueue(p) {
      const party = partyOf(p);
      if (party) stopSearch(party);
    },
    changed: () => {}, // names and avatars are read from the account at every snapshot
  };

  /** Runs one message as player `p` (a socket's, or a puppet's through the controls). */
  function run(p, m, conn = null) {
    if (!Object.hasOwn(ON, m.t)) return;
    ON[m.t](p, m, conn);
  }

  function auth(conn, m) {
    const token = typeof m.token === 'string' && m.token.length <= TOKEN_MAX ? m.token : null;
    const a = token ? ctx.accounts?.byAccess(token) ?? null : null;
    if (!a) {
      sendConn(conn, { t: 'socialError', m: 'sign in' });
      return;
    }
    if (conn.uid && conn.uid !== a.id) detach(conn);
    const p = players.get(a.id) ?? makePlayer(a.id, {});
    if (!p.sockets.has(conn) && p.sockets.size >= SOCKETS_PER_ACCOUNT) {
      sendConn(conn, { t: 'socialError', m: 'too many' });
      return;
    }
    p.account = a;
    if (!p.sockets.has(conn)) {
      p.sockets.add(conn);
      if (p.sockets.size === 1) {
        p.state = 'online';
        p.mode = null;
        p.seen = Date.now();
      }
    }
    conn.uid = a.id;
    conn.force.add(conn);
  }

  function detach(conn) {
    const p = conn.uid ? players.get(conn.uid) : null;
    conn.uid = null;
    conn.last = null;
    if (!p) return;
    p.sockets.delete(conn);
    if (!p.sockets.size) p.seen = Date.now();
    // what the tabs still open say
    const playing = [...p.sockets].find((c) => c.state === 'game');
    p.state = playing ? 'game' : 'online';
    p.mode = playing ? playing.mode : null;
  }

  function onFrame(conn, data, isBinary) {
    const now = Date.now();
    if (flooding(conn, now) || isBinary) return;
    const m = readFrame(ctx, 'social', conn.id, data, false, now);
    if (!m || typeof m.t !== 'string') return;
    try {
      if (m.t === 'ping') return sendConn(conn, { t: 'pong' });
      if (m.t === 'auth') auth(conn, m);
      else {
        const p = conn.uid ? players.get(conn.uid) : null;
        if (!p || !p.account) return sendConn(conn, { t: 'socialError', m: 'sign in' });
        if (!accountFrame(p, now)) return; // the account's other sockets spent this second
        run(p, m, conn);
      }
      const force = conn.force;
      conn.force = new Set();
      flushSoon(force);
    } catch (e) {
      console.error('social', m.t, e);
    }
  }

  // ── Controls ──

  function puppet(b) {
    const p = players.get(String(b.uid));
    if (!p || !p.puppet) throw new Error('no such puppet');
    return p;
  }

  function anyPlayer(b) {
    if (b.email != null) {
      for (const p of players.values()) if (p.account?.email === b.email) return p;
      throw new Error('that player has not signed in to the friends socket');
    }
    const p = players.get(String(b.uid));
    if (!p) throw new Error('no such player');
    return p;
  }

  const CONTROL = {
    // a player without a socket: {name, avatar?, online?}; answers its uid and friend code
    player(b) {
      const p = makePlayer(randomUUID(), {
        puppet: true,
        name: typeof b.name === 'string' ? b.name : 'Player',
        avatar: typeof b.avatar === 'string' ? b.avatar : null,
        online: b.online !== false,
        seen: Number.isFinite(b.seen) ? b.seen : Date.now(),
      });
      if (typeof b.code === 'string' && CODE_RE.test(b.code)) p.code = b.code;
      flush();
      return { uid: p.uid, code: p.code };
    },
    // a puppet sends a message as a page would: {uid, msg}; answers what it was sent back
    act(b) {
      const p = puppet(b);
      p.outbox.length = 0;
      if (b.msg && typeof b.msg === 'object') run(p, b.msg);
      flush();
      return { got: p.outbox.slice() };
    },
    // a puppet's presence and doing: {uid, online?, state?, mode?, seen?, name?}
    set(b) {
      const p = puppet(b);
      if (typeof b.online === 'boolean') p.online = b.online;
      if (Number.isFinite(b.seen)) p.seen = b.seen;
      if (typeof b.name === 'string') p.name = b.name;
      if (b.state != null) run(p, { t: 'status', state: b.state, mode: b.mode ?? null });
      flush();
    },
    // a signed-in player's uid and code by e-mail, or anyone's by uid
    who(b) {
      const p = anyPlayer(b);
      return { uid: p.uid, code: p.code, name: nameOf(p), online: isOnline(p), party: p.party };
    },
    snapshot: (b) => snapshot(anyPlayer(b)),
    // two players finished a game together at `at` (default now)
    played(b) {
      played(anyPlayer({ uid: b.a, email: b.aEmail }), anyPlayer({ uid: b.b, email: b.bEmail }), Number.isFinite(b.at) ? b.at : Date.now());
      flush();
    },
    // a pair's streak as given: {a, b, days, last (a Thai day number) or daysAgo (default 1), keptMonth?}
    streak(b) {
      const a = anyPlayer({ uid: b.a, email: b.aEmail });
      const c = anyPlayer({ uid: b.b, email: b.bEmail });
      streaks.set(pairKey(a.uid, c.uid), {
        days: Number(b.days) || 0,
        last: Number.isFinite(b.last) ? b.last : thaiDay() - (Number(b.daysAgo) || 1),
        keptMonth: b.keptMonth ?? null,
      });
      flush();
    },
    // every friends socket is closed with `code` (default 1000)
    close: (b) => ({ closed: closeAll(Number(b.code) || 1000, String(b.reason || '')) }),
    // {uid}: the party a player is in, as the service holds it
    party(b) {
      const party = partyOf(anyPlayer(b));
      return party ? { id: party.id, leader: party.leader, members: party.members.slice(), queued: party.queued, format: party.format } : { id: null };
    },
  };

  function closeAll(code, reason) {
    let n = 0;
    for (const c of conns) (c.ws.close(code, reason), n++);
    return n;
  }

  return {
    /** Takes an upgrade of `/social`; false for any other path. */
    upgrade(req, socket, head, url) {
      if (url.pathname !== '/social') return false;
      wss.handleUpgrade(req, socket, head, (ws) => {
        const app = url.searchParams.get('app');
        if (app != null && ctx.config.minApp && olderVersion(app, ctx.config.minApp)) {
          ws.close(4000, 'update required');
          return;
        }
        const conn = { id: 's' + nextConn++, ws, uid: null, last: null, force: new Set() };
        conns.add(conn);
        ws.on('message', (data, isBinary) => onFrame(conn, data, isBinary));
        ws.on('close', () => {
          conns.delete(conn);
          detach(conn);
          flushSoon([]);
        });
        ws.on('error', () => {});
      });
      return true;
    },

    /**
     * Who a search ticket belongs to, while that member's party searches:
     * `{party, uid, size}`, else null (matchmaking gathers the members by it).
     */
    partyMember(ticket) {
      if (typeof ticket !== 'string') return null;
      const party = parties.get(ticket.slice(0, ticket.indexOf('.')));
      if (!party || !party.queued) return null;
      for (const [uid, t] of party.tickets) {
        if (t === ticket && party.members.includes(uid)) return { party: party.id, uid, size: party.members.length };
      }
      return null;
    },

    /** Accounts (by id) that finished a game together: each pair is recent to the other, their streak goes on. */
    playedTogether(ids) {
      const ps = [...new Set(ids)].map((id) => players.get(id)).filter(Boolean);
      for (let i = 0; i < ps.length; i++) for (let j = i + 1; j < ps.length; j++) played(ps[i], ps[j]);
      if (ps.length > 1) flush();
    },

    /** A party's search ended in a match. */
    partyMatched(id) {
      const party = parties.get(id);
      if (!party) return;
      party.queued = false;
      party.waiting = false;
      flush();
    },

    control(name, body) {
      if (!Object.hasOwn(CONTROL, name)) throw new Error('no such social control');
      return CONTROL[name](body ?? {});
    },

    conns: () => conns.size,

    reset() {
      for (const c of conns) c.ws.terminate();
      conns.clear();
      players.clear();
      parties.clear();
      streaks.clear();
      clearTimeout(expiry);
      expiry = null;
    },

    close() {
      this.reset();
      wss.close();
    },
  };
}
