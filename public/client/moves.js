// Room messages and the move lock. The state queue comes with the table.
import { S } from './core.js';
import { dispatch } from './protocol.js';
import { hooks } from './hooks.js';
import { onPong } from './room.js';

export function unlock() {
  S.sent = false;
  clearTimeout(S.sentTimer);
  S.sentTimer = null;
  refresh();
}

export function refresh() {
  hooks.render();
}

const ON = {
  pong: onPong,
};

/** The room socket's message handler; unknown types are ignored. */
export function onMessage(m) {
  dispatch(ON, m);
}
