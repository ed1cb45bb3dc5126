// One room visit has one owner. Entering a room makes its session whole and
// leaving drops it whole, however the room was reached: from the menu, found
// by matchmaking, taken back after a reload, or played as the tutorial. So
// nothing the table remembered about one game (unread log entries, HP shown,
// bubbles, the results' landing) can leak into the next.
import { S, freshSession } from './core.js';
import { clearView } from './view.js';
import { hooks } from './hooks.js';
import { connect, closeRoom, setRoom, useSocket } from './room.js';
import { dropQueue, keepRoom, releaseLock, clearState } from './moves.js';
import { need } from './parts.js';

/**
 * Enters room `room` with a fresh session and no state yet, draws, and dials.
 * `solo`: a bots-only room. `socket`: the tutorial's socket-like object, used
 * instead of dialling. `address`: false keeps the address as it is (the boot's
 * room came from it).
 * @param {string} room
 * @param {{solo?: boolean, socket?: any, address?: boolean}} [how]
 */
export function enterRoom(room, { solo = false, socket = null, address = true } = {}) {
  // the table's code comes down beside the socket; the screen shows a loading note until both are there
  need('room').catch(() => {}); // tried again by itself; once it gives up the screen offers Try again
  S.session = freshSession();
  setRoom(room);
  S.solo = Boolean(solo);
  S.rejoin = null;
  clearState();
  clearView();
  if (socket) {
    useSocket(socket);
    hooks.render();
    return;
  }
  if (address) globalThis.history.replaceState(null, '', '/?room=' + room);
  hooks.render();
  connect();
}

/** The chat menu of this visit opened or closed; the caller draws it. */
export function setChatOpen(open) {
  S.session.chatOpen = open;
}

/** A room the player was seated in before a reload, still running: the title offers it back. */
export function offerRejoin(room, solo) {
  S.rejoin = { room, solo };
}

/**
 * Leaves the room locally; it sends nothing itself (the actions that leave a
 * running game send `leave` first). The redial, the socket, the queue and the
 * session all go; the caller redraws.
 */
export function leaveRoom() {
  setTimeout(() => hooks.syncStatus(), 0); // after the room is gone
  keepRoom(null);
  closeRoom(); // the redial, the down flag and the old socket (the tutorial's too)
  setTimeout(() => hooks.showReconnecting(), 0);
  try {
    S.session.heldRock?.drop?.();
  } catch {}
  dropQueue(); // a batch still playing applies nothing to the next screen
  releaseLock();
  hooks.dropEffects();
  S.session = freshSession();
  clearState();
  clearView();
  S.solo = false;
  hooks.roomLeft(); // the lesson, when the tutorial is loaded
  globalThis.history.replaceState(null, '', globalThis.location.pathname);
}
