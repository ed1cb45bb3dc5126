// Room sockets `/ws/<ROOM>`: rooms made on the first `hello`, players seated
// and re-seated by their player code, every `hello` answered with the whole
// table and every `ping` with a `pong` at once.
import { WebSocketServer } from 'ws';
import { ROOM_RE, olderVersion } from './http.js';

const NAME_MAX = 24;

export function createRooms(ctx) {
  const wss = new WebSocketServer({ noServer: true, maxPayload: 64 * 1024 });
  /** @type {Map<string, object>} */
  const rooms = new Map();
  let nextConn = 1;

  function makeRoom(code) {
    const solo = code.length === 8;
    const size = solo ? 2 : 4;
    const room = {
      code,
      solo,
      size,
      team: null,
      level: 'balanced',
      deck: null,
      seats: Array.from({ length: size }, () => null),
      conns: new Set(),
      game: null,
    };
    if (solo) for (let i = 1; i < size; i++) room.seats[i] = botSeat('tarn');
    rooms.set(code, room);
    return room;
  }

  function botSeat(style) {
    return { token: null, name: 'Bot', bot: style, host: false, card: null };
  }

  function seatInfo(room, s) {
    if (!s) return null;
    const online = s.bot ? true : [...room.conns].some((c) => c.seat != null && room.seats[c.seat] === s);
    return { name: s.name, bot: s.bot, host: s.host, online, card: s.card ?? null };
  }

  function stateFor(room, conn) {
    const seats = room.seats.map((s) => seatInfo(room, s));
    const me = conn.seat != null ? room.seats[conn.seat] : null;
    return {
      t: 'state',
      game: null,
      table: seats.filter(Boolean),
      seats,
      size: room.size,
      seat: conn.seat,
      host: Boolean(me?.host),
      solo: room.solo,
      team: room.team,
      level: room.level,
      deck: room.deck,
      deadline: null,
      match: null,
    };
  }

  function sendText(conn, text) {
    if (ctx.silent || conn.ws.readyState !== conn.ws.OPEN) return false;
    conn.ws.send(text);
    return true;
  }

  function sendMsg(conn, m) {
    return sendText(conn, JSON.stringify(m));
  }

  function broadcast(room) {
    for (const c of room.conns) if (c.seat != null) sendMsg(c, stateFor(room, c));
  }

  function seatPlayer(room, conn, token, name) {
    let i = room.seats.findIndex((s) => s && !s.bot && s.token === token);
    if (i < 0) {
      i = room.seats.findIndex((s) => s === null);
      if (i < 0) return false;
      const host = !room.seats.some((s) => s && s.host);
      room.seats[i] = { token, name, bot: null, host, card: null };
    }
    room.seats[i].name = name || room.seats[i].name;
    conn.seat = i;
    return true;
  }

  const ON = {
    hello(room, conn, m) {
      if (typeof m.token !== 'string' || !m.token || m.token.length > 200) return error(conn, 'Bad hello.');
      const name = typeof m.name === 'string' ? m.name.trim().slice(0, NAME_MAX) : '';
      conn.token = m.token;
      if (!seatPlayer(room, conn, m.token, name || 'Player')) return error(conn, 'This room is full.');
      broadcast(room);
    },
    ping(room, conn, m) {
      sendMsg(conn, { t: 'pong', at: m.at });
    },
  };

  function error(conn, text) {
    sendMsg(conn, { t: 'error', m: text });
  }

  function onFrame(room, conn, data, isBinary) {
    const text = isBinary ? null : data.toString('utf8');
    ctx.log.push({ room: room.code, conn: conn.id, at: Date.now(), text });
    if (ctx.silent || text == null) return;
    let m;
    try {
      m = JSON.parse(text);
    } catch {
      return;
    }
    if (!m || typeof m !== 'object' || typeof m.t !== 'string' || !Object.hasOwn(ON, m.t)) return;
    if (m.t !== 'hello' && m.t !== 'ping' && conn.seat == null) return;
    ON[m.t](room, conn, m);
  }

  function accept(req, socket, head, code, url) {
    wss.handleUpgrade(req, socket, head, (ws) => {
      const app = url.searchParams.get('app');
      const conn = { id: nextConn++, ws, seat: null, token: null, app, url: url.pathname + url.search };
      if (app != null && ctx.config.minApp && olderVersion(app, ctx.config.minApp)) {
        ws.close(4000, 'update required');
        return;
      }
      const room = rooms.get(code) || makeRoom(code);
      room.conns.add(conn);
      ws.on('message', (data, isBinary) => onFrame(room, conn, data, isBinary));
      ws.on('close', () => {
        room.conns.delete(conn);
        if (conn.seat != null) broadcast(room);
      });
      ws.on('error', () => {});
    });
  }

  return {
    /** Takes an upgrade of `/ws/<ROOM>`; false when the path is not a room socket. */
    upgrade(req, socket, head, url) {
      const m = /^\/ws\/([^/]+)$/.exec(url.pathname);
      if (!m) return false;
      if (!ROOM_RE.test(m[1])) {
        socket.end('HTTP/1.1 400 Bad Request\r\n\r\n');
        return true;
      }
      accept(req, socket, head, m[1], url);
      return true;
    },

    seated(code, token) {
      const room = rooms.get(code);
      const seat = room?.seats.find((s) => s && !s.bot && s.token === token);
      const alive = Boolean(seat && room.game && room.game.winner == null);
      return { alive, solo: Boolean(room?.solo) };
    },

    pushRaw(code, text) {
      let n = 0;
      for (const room of rooms.values()) {
        if (code && room.code !== code) continue;
        for (const c of room.conns) if (c.ws.readyState === c.ws.OPEN) (c.ws.send(text), n++);
      }
      return n;
    },

    closeAll(code, closeCode, reason) {
      let n = 0;
      for (const room of rooms.values()) {
        if (code && room.code !== code) continue;
        for (const c of room.conns) (c.ws.close(closeCode, reason), n++);
      }
      return n;
    },

    conns(code) {
      const out = [];
      for (const room of rooms.values()) {
        if (code && room.code !== code) continue;
        for (const c of room.conns) out.push({ room: room.code, id: c.id, url: c.url, app: c.app, seat: c.seat });
      }
      return out;
    },

    describe(code) {
      const room = rooms.get(code);
      if (!room) return { exists: false };
      return {
        exists: true,
        solo: room.solo,
        size: room.size,
        team: room.team,
        level: room.level,
        seats: room.seats.map((s) => s && { name: s.name, bot: s.bot, host: s.host }),
      };
    },

    reset() {
      for (const room of rooms.values()) for (const c of room.conns) c.ws.terminate();
      rooms.clear();
    },

    close() {
      this.reset();
      wss.close();
    },
  };
}
