// The friends socket `/social`: friend codes, requests, friends, players met
// lately, streaks, parties and invites, in memory. A socket acts only as the
// account its `auth` token signs in; a player id from the client is never
// taken for who is speaking. Players without a socket ("puppets") are made and
// moved by the controls, so one page can be tested alone. What a message does
// is social-state.js; here are the sockets, the snapshots' sending, the
// invites' expiry and the controls.
import { randomUUID } from 'node:crypto';
import { WebSocketServer } from 'ws';
import { thaiDay } from '../public/game/quests.js';
import { olderVersion } from './http.js';
import { readFrame, flooding } from './frames.js';
import {
  newSocial, makePlayer, nameOf, isOnline, snapshot, snapshotFrame, dropExpired, socialMessage, socialFrame, detach,
  played, playedTogether, setStreak, partyOf, partyMember, partyMatched, CODE_RE,
} from './social-state.js';

export const SOCIAL_DEFAULTS = {
  inviteMs: 60000, // how long a party or room invite lasts
};

/** @typedef {import('./social-state.js').SocialConn} SocialConn */
/** @typedef {import('./social-state.js').SocialOut} SocialOut */
/** @typedef {SocialConn & {ws: import('ws').WebSocket, windowAt?: number, frames?: number}} Socket a friends socket's record with the socket */

/** @typedef {ReturnType<typeof createSocial>} Social */

/** @param {import('./context.js').StandInCtx} ctx */
export function createSocial(ctx) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: 8 * 1024 });
  const st = newSocial();
  /** @type {Set<Socket>} */
  const conns = new Set();
  let expiry = null;
  /** @type {Set<SocialConn>|null} sockets owed a whole snapshot at the flush planned for this tick, or null when none is planned */
  let planned = null;
  let nextConn = 1;

  /** What a message reads outside the state. */
  function env(now = Date.now()) {
    return {
      now,
      inviteMs: ctx.config.inviteMs ?? SOCIAL_DEFAULTS.inviteMs,
      account: (token) => ctx.accounts?.byAccess(token) ?? null,
    };
  }

  // ── Sending ──

  function send(ws, m) {
    if (ws.readyState === ws.OPEN) ws.send(JSON.stringify(m));
  }

  /**
   * Sends what the state asked for, in order; `{flush}` plans the snapshots,
   * whole for the sockets a `{whole}` before it named.
   * @param {SocialOut[]} out
   */
  function deliver(out) {
    const whole = new Set();
    for (const o of out) {
      if ('to' in o) {
        const p = o.to;
        if (p.puppet) {
          p.outbox.push(o.msg);
          if (p.outbox.length > 200) p.outbox.shift();
        } else {
          const text = JSON.stringify(o.msg);
          for (const c of p.sockets) if (c.ws.readyState === c.ws.OPEN) c.ws.send(text);
        }
      } else if ('conn' in o) send(o.conn.ws, o.msg);
      else if ('whole' in o) whole.add(o.whole);
      else if ('flush' in o) flushSoon(whole);
    }
  }

  /**
   * Sends every signed-in socket what changed in its snapshot since the last
   * one it was sent; a socket in `force` gets the whole snapshot.
   */
  function flush(force = null) {
    const now = Date.now();
    for (const c of conns) {
      if (!c.uid) continue;
      const p = st.players.get(c.uid);
      if (!p) continue;
      const frame = snapshotFrame(c.last, snapshot(st, p, now), !c.last || Boolean(force && force.has(c)));
      if (!frame) continue;
      c.last = frame.texts;
      send(c.ws, frame.msg);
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

  // Expired invites leave the lists, and the snapshots that showed them are sent again.
  function armExpiry(now) {
    clearTimeout(expiry);
    expiry = null;
    const next = dropExpired(st, now);
    if (next === Infinity) return;
    expiry = setTimeout(() => flush(), Math.max(0, next - now) + 20);
    expiry.unref?.();
  }

  /** @param {Socket} conn */
  function onFrame(conn, data, isBinary) {
    const now = Date.now();
    if (flooding(conn, now) || isBinary) return;
    const m = readFrame(ctx, 'social', conn.id, data, false, now);
    if (!m) return;
    /** @type {SocialOut[]} */
    const out = [];
    try {
      socialFrame(st, conn, m, env(now), out);
    } catch (e) {
      console.error('social', m.t, e);
    }
    try {
      deliver(out);
    } catch (e) {
      console.error('social', m.t, e);
    }
  }

  // ── Controls ──

  function puppet(b) {
    const p = st.players.get(String(b.uid));
    if (!p || !p.puppet) throw new Error('no such puppet');
    return p;
  }

  function anyPlayer(b) {
    if (b.email != null) {
      for (const p of st.players.values()) if (p.account?.email === b.email) return p;
      throw new Error('that player has not signed in to the friends socket');
    }
    const p = st.players.get(String(b.uid));
    if (!p) throw new Error('no such player');
    return p;
  }

  const CONTROL = {
    // a player without a socket: {name, avatar?, online?}; answers its uid and friend code
    player(b) {
      const p = makePlayer(st, randomUUID(), {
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
      if (b.msg && typeof b.msg === 'object') deliver(socialMessage(st, p, b.msg, env()));
      flush();
      return { got: p.outbox.slice() };
    },
    // a puppet's presence and doing: {uid, online?, state?, mode?, seen?, name?}
    set(b) {
      const p = puppet(b);
      if (typeof b.online === 'boolean') p.online = b.online;
      if (Number.isFinite(b.seen)) p.seen = b.seen;
      if (typeof b.name === 'string') p.name = b.name;
      if (b.state != null) deliver(socialMessage(st, p, { t: 'status', state: b.state, mode: b.mode ?? null }, env()));
      flush();
    },
    // a signed-in player's uid and code by e-mail, or anyone's by uid
    who(b) {
      const p = anyPlayer(b);
      return { uid: p.uid, code: p.code, name: nameOf(p), online: isOnline(p), party: p.party };
    },
    snapshot: (b) => snapshot(st, anyPlayer(b), Date.now()),
    // two players finished a game together at `at` (default now)
    played(b) {
      played(st, anyPlayer({ uid: b.a, email: b.aEmail }), anyPlayer({ uid: b.b, email: b.bEmail }), Number.isFinite(b.at) ? b.at : Date.now());
      flush();
    },
    // a pair's streak as given: {a, b, days, last (a Thai day number) or daysAgo (default 1), keptMonth?}
    streak(b) {
      const a = anyPlayer({ uid: b.a, email: b.aEmail });
      const c = anyPlayer({ uid: b.b, email: b.bEmail });
      setStreak(st, a, c, {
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
      const party = partyOf(st, anyPlayer(b));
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
        /** @type {Socket} */
        const conn = { id: 's' + nextConn++, ws, uid: null, last: null };
        conns.add(conn);
        ws.on('message', (data, isBinary) => onFrame(conn, data, isBinary));
        ws.on('close', () => {
          conns.delete(conn);
          detach(st, conn, Date.now());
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
    partyMember: (ticket) => partyMember(st, ticket),

    /** Accounts (by id) that finished a game together: each pair is recent to the other, their streak goes on. */
    playedTogether(ids) {
      if (playedTogether(st, ids, Date.now())) flush();
    },

    /** A party's search ended in a match. */
    partyMatched(id) {
      if (partyMatched(st, id)) flush();
    },

    control(name, body) {
      if (!Object.hasOwn(CONTROL, name)) throw new Error('no such social control');
      return CONTROL[name](body ?? {});
    },

    conns: () => conns.size,

    reset() {
      for (const c of conns) c.ws.terminate();
      conns.clear();
      st.players.clear();
      st.parties.clear();
      st.streaks.clear();
      clearTimeout(expiry);
      expiry = null;
    },

    close() {
      this.reset();
      wss.close();
    },
  };
}
