// Matchmaking sockets `/queue/<format>`: one pool per format, players and
// parties join with their player code, bots fill the empty seats at `until`,
// and a match becomes a fresh room whose players vote on the deck before the
// game starts. Also the deck vote itself, which the room sockets drive.
import { randomInt } from 'node:crypto';
import { WebSocketServer } from 'ws';
import { QUEUE_FORMATS, TEAM_FORMATS, PARTY_MAX, partyFits, deckProblem } from '../public/game/engine.js';
import { olderVersion } from './http.js';
import { readFrame, flooding } from './frames.js';
import { weeklyDeck } from '../public/game/weekly.js';

const CODE_CHARS = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const NOTICE_AFTER_MS = 10 * 60 * 1000;
const TOKEN_MAX = 200;
const PARTY_ID_MAX = 64;

export const QUEUE_DEFAULTS = {
  queueFillMs: 20000, // from the first player in a pool until bots fill the empty seats
  voteMs: 15000, // a matched room's deck vote
};

/** Seats of a format: its table size, and the players per team for a team format. */
export function formatShape(format) {
  if (Object.hasOwn(TEAM_FORMATS, format)) {
    const f = TEAM_FORMATS[format];
    return { size: f.size, team: format, per: f.size / f.teams, teams: f.teams };
  }
  const n = Number(format);
  return { size: n, team: null, per: 1, teams: n };
}

/**
 * Places entries (each `{size}`) on the seats of a format in pool order; a
 * party sits on one team. Returns the seat index of each placed entry's first
 * member (members follow on the next seats), or -1 for an entry left waiting.
 */
export function placeEntries(format, entries) {
  const shape = formatShape(format);
  const free = Array.from({ length: shape.teams }, () => shape.per);
  const used = Array.from({ length: shape.teams }, () => 0);
  return entries.map((e) => {
    if (shape.team == null) {
      // free-for-all: any free seats
      const taken = used.reduce((a, b) => a + b, 0);
      if (taken + e.size > shape.size) return -1;
      for (let k = 0; k < e.size; k++) used[taken + k] = 1;
      return taken;
    }
    const g = free.findIndex((n) => n >= e.size);
    if (g < 0) return -1;
    const at = g * shape.per + (shape.per - free[g]);
    free[g] -= e.size;
    return at;
  });
}

/** @typedef {ReturnType<typeof createQueue>} Queue */

/**
 * @param {import('./context.js').StandInCtx} ctx
 * @param {{matched: (code: string, spec: {size: number, team: string|null, seats: ({token: string}|null)[]}) => unknown}} hooks
 */
export function createQueue(ctx, { matched }) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: 4 * 1024 });
  /** @type {Map<string, {entries: any[], until: number|null, timer: any}>} */
  const pools = new Map(QUEUE_FORMATS.map((f) => [f, { entries: [], until: null, timer: null }]));
  const conns = new Set();

  const cfg = (k) => ctx.config[k] ?? QUEUE_DEFAULTS[k];

  function send(conn, m) {
    if (conn.ws.readyState === conn.ws.OPEN) conn.ws.send(JSON.stringify(m));
  }

  function updateComing() {
    const at = ctx.notice.updateAt;
    return typeof at === 'number' && Date.now() < at + NOTICE_AFTER_MS;
  }

  const waiting = (pool) => pool.entries.reduce((n, e) => n + e.size, 0);

  function tell(format) {
    const pool = pools.get(format);
    const shape = formatShape(format);
    for (const e of pool.entries) {
      for (const c of e.conns ?? [e.conn]) send(c, { t: 'queue', waiting: Math.min(waiting(pool), shape.size), size: shape.size, until: pool.until ?? undefined });
    }
  }

  function drop(conn) {
    const pool = conn.format ? pools.get(conn.format) : null;
    if (!pool) return;
    const i = pool.entries.findIndex((e) => e.conn === conn || e.conns?.includes(conn));
    if (i < 0) return;
    const e = pool.entries[i];
    if (e.conns?.length > 1) {
      // one member of a gathering party left: the others keep its place
      const k = e.conns.indexOf(conn);
      e.conns.splice(k, 1);
      e.members.splice(k, 1);
      e.uids.splice(k, 1);
      e.conn = e.conns[0];
      tell(conn.format);
      return;
    }
    pool.entries.splice(i, 1);
    if (!pool.entries.length) {
      clearTimeout(pool.timer);
      pool.timer = null;
      pool.until = null;
    }
    tell(conn.format);
  }

  function newCode() {
    let s = '';
    for (let i = 0; i < 6; i++) s += CODE_CHARS[randomInt(CODE_CHARS.length)];
    return s;
  }

  /** Makes a match from the pool: the placed entries leave it; with `bots`, open seats become bots. */
  function makeMatch(format, bots) {
    const pool = pools.get(format);
    const shape = formatShape(format);
    // a party still gathering its members waits, without holding a place
    const ready = pool.entries.filter((e) => !e.conns || e.members.length >= e.size);
    const places = placeEntries(format, ready);
    const placed = ready.filter((_, i) => places[i] >= 0);
    if (!placed.length) return;
    const seated = placed.reduce((n, e) => n + e.size, 0);
    if (!bots && seated < shape.size) return;
    const seats = Array.from({ length: shape.size }, () => null);
    placed.forEach((e) => {
      const at = places[ready.indexOf(e)];
      e.members.forEach((token, k) => (seats[at + k] = { token }));
    });
    pool.entries = pool.entries.filter((e) => !placed.includes(e));
    clearTimeout(pool.timer);
    pool.timer = null;
    pool.until = null;
    let code;
    do code = newCode();
    while (ctx.rooms.exists(code));
    matched(code, { size: shape.size, team: shape.team, seats });
    for (const e of placed) {
      for (const c of e.conns ?? [e.conn]) {
        send(c, { t: 'matched', room: code });
        c.format = null;
      }
      if (e.conns) ctx.social?.partyMatched(e.party);
    }
    if (pool.entries.length) arm(format);
    tell(format);
  }

  function arm(format) {
    const pool = pools.get(format);
    if (pool.timer || !pool.entries.length) return;
    pool.until = Date.now() + cfg('queueFillMs');
    pool.timer = setTimeout(() => {
      pool.timer = null;
      makeMatch(format, true);
    }, cfg('queueFillMs'));
    pool.timer.unref?.();
  }

  function join(conn, m) {
    if (typeof m.token !== 'string' || !m.token || m.token.length > TOKEN_MAX) {
      send(conn, { t: 'queueError' });
      conn.ws.close(1008, 'bad join');
      return;
    }
    if (updateComing()) {
      send(conn, { t: 'paused' });
      return;
    }
    if (m.party != null) return joinParty(conn, m);
    const pool = pools.get(conn.format);
    // a player back after a drop keeps the place the pool still holds
    const again = pool.entries.find((e) => !e.conns && e.token === m.token);
    if (again) {
      if (again.conn !== conn) try { again.conn.ws.close(1000, 'replaced'); } catch {}
      again.conn = conn;
    } else {
      pool.entries.push({ conn, token: m.token, party: null, size: 1, members: [m.token] });
    }
    conn.joined = true;
    const format = conn.format; // a match clears it
    arm(format);
    if (waiting(pool) >= formatShape(format).size) makeMatch(format, false);
    else tell(format);
  }

  /**
   * A member's page of a party the friends service has searching: the members
   * gather into one entry, each by the ticket only that member was sent. No
   * one else takes a place in it, and nobody is made up for a missing member.
   */
  function joinParty(conn, m) {
    if (typeof m.party !== 'string' || !m.party || m.party.length > PARTY_ID_MAX) return send(conn, { t: 'queueError' });
    const who = ctx.social?.partyMember(m.party) ?? null;
    if (!who || m.size !== who.size || !partyFits(conn.format, who.size)) return send(conn, { t: 'queueError' });
    const pool = pools.get(conn.format);
    let e = pool.entries.find((x) => x.conns && x.party === who.party);
    if (!e) pool.entries.push((e = { conn, conns: [], uids: [], token: m.token, party: who.party, size: who.size, members: [] }));
    const k = e.uids.indexOf(who.uid);
    if (k >= 0) {
      // the same member again (a redial): the newer page holds the place
      if (e.conns[k] !== conn) try { e.conns[k].ws.close(1000, 'replaced'); } catch {}
      e.conns[k] = conn;
      e.members[k] = m.token;
    } else {
      e.uids.push(who.uid);
      e.members.push(m.token);
      e.conns.push(conn);
    }
    e.conn = e.conns[0];
    conn.joined = true;
    const format = conn.format;
    arm(format);
    if (pool.entries.reduce((n, x) => n + (x.conns ? x.members.length : x.size), 0) >= formatShape(format).size) makeMatch(format, false);
    else tell(format);
  }

  function onFrame(conn, data, isBinary) {
    const now = Date.now();
    if (flooding(conn, now) || isBinary) return;
    const m = readFrame(ctx, 'queue/' + conn.path, conn.id, data, false, now);
    if (!m) return;
    try {
      if (m.t === 'join' && !conn.joined && conn.format) join(conn, m);
      else if (m.t === 'ping') send(conn, { t: 'pong' });
    } catch (e) {
      // one bad frame must not take the process down
      console.error('queue', conn.path, m.t, e);
    }
  }

  let nextId = 1;

  return {
    /** Takes an upgrade of `/queue/<format>`; false when the path is not a queue socket. */
    upgrade(req, socket, head, url) {
      const mm = /^\/queue\/([^/]+)$/.exec(url.pathname);
      if (!mm) return false;
      let format = null;
      try {
        format = decodeURIComponent(mm[1]);
      } catch {}
      if (format == null || !QUEUE_FORMATS.includes(format)) {
        socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
        return true;
      }
      wss.handleUpgrade(req, socket, head, (ws) => {
        const app = url.searchParams.get('app');
        if (app != null && ctx.config.minApp && olderVersion(app, ctx.config.minApp)) {
          ws.close(4000, 'update required');
          return;
        }
        const conn = { id: 'q' + nextId++, ws, format, path: format, joined: false };
        conns.add(conn);
        ws.on('message', (data, isBinary) => onFrame(conn, data, isBinary));
        ws.on('close', () => {
          conns.delete(conn);
          drop(conn);
        });
        ws.on('error', () => {});
      });
      return true;
    },

    /** Sends `m` to every queue socket of `format` (every format when none). */
    push(format, m) {
      let n = 0;
      for (const c of conns) {
        if (format && c.path !== format) continue;
        send(c, m);
        n++;
      }
      return n;
    },

    /** Ends every search with `queueError` or `paused` (the controls). */
    end(format, t) {
      const n = this.push(format, { t });
      for (const c of conns) if (!format || c.path === format) drop(c);
      return n;
    },

    /** A deploy notice was set: everyone searching is told the queue is paused. */
    noticeChanged() {
      if (!updateComing()) return 0;
      return this.end(null, 'paused');
    },

    pools() {
      const out = {};
      for (const [f, p] of pools) out[f] = { waiting: waiting(p), until: p.until, entries: p.entries.map((e) => ({ token: e.token, party: e.party, size: e.size })) };
      return out;
    },

    closeAll(format, code, reason) {
      let n = 0;
      for (const c of conns) {
        if (format && c.path !== format) continue;
        c.ws.close(code, reason);
        n++;
      }
      return n;
    },

    reset() {
      for (const c of conns) c.ws.terminate();
      conns.clear();
      for (const p of pools.values()) {
        clearTimeout(p.timer);
        Object.assign(p, { entries: [], until: null, timer: null });
      }
    },

    close() {
      this.reset();
      wss.close();
    },
  };
}

// ── The deck vote of a matched room ────────────────────────────────────────

/** A fresh vote: the regular deck and this week's deck; seats may offer theirs. */
export function newVote(now, voteMs) {
  const week = weeklyDeck(now);
  return {
    options: [
      { id: 'regular', name: 'Regular deck', weekly: false, cards: null },
      { id: 'weekly', name: week.name, weekly: true, cards: { ...week.cards } },
    ],
    votes: new Map(), // seat → option id
    until: now + voteMs,
  };
}

/** What seat `seat` sees of the room's match. */
export function matchView(room, seat, regular) {
  const m = room.match;
  if (!m) return null;
  const v = m.vote;
  const count = (id) => [...v.votes.values()].filter((x) => x === id).length;
  return {
    vote: m.started
      ? null
      : {
          options: v.options.map((o) => ({
            id: o.id, name: o.name, weekly: o.weekly, ...(o.by ? { by: o.by } : {}),
            cards: o.cards ?? regular, votes: count(o.id),
          })),
          mine: seat != null ? v.votes.get(seat) ?? null : null,
          until: v.until,
        },
    show: null,
    started: m.started,
  };
}

/** A seat offers one of its account's decks (already looked up). Returns an error text or null. */
export function offerDeck(room, seat, name, deck, owned) {
  const v = room.match?.vote;
  if (!v || room.match.started) return 'There is no deck vote in this room.';
  if (!deck) return 'No such deck.';
  if (deckProblem(deck.cards, owned) != null) return 'That deck breaks the deck rules.';
  const id = 'seat' + seat;
  if (v.options.some((o) => o.id === id)) return 'You already offered a deck.';
  v.options.push({ id, name: deck.name, weekly: false, by: name, cards: { ...deck.cards } });
  return null;
}

/** A seat's vote. Returns an error text or null. */
export function castVote(room, seat, id) {
  const v = room.match?.vote;
  if (!v || room.match.started) return 'There is no deck vote in this room.';
  if (typeof id !== 'string' || !v.options.some((o) => o.id === id)) return 'No such option.';
  v.votes.set(seat, id);
  return null;
}

/** The winning option: most votes; a tie goes to the earliest option. */
export function voteResult(vote) {
  let best = vote.options[0];
  let most = -1;
  for (const o of vote.options) {
    const n = [...vote.votes.values()].filter((x) => x === o.id).length;
    if (n > most) {
      best = o;
      most = n;
    }
  }
  return best;
}
