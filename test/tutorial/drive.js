// Drives the lesson through its socket-like object the way the client would.
// Timers must be mocked (node:test `mock.timers`) by the caller.
import { mock } from 'node:test';
import { startTutorial, STEPS } from '../../public/tutorial.js';

const flush = () => new Promise((r) => setImmediate(r));

/** A tutorial whose messages and guide calls are recorded; `idle` resolves at once. */
export function lesson(opts = {}) {
  const sent = [];
  const shown = [];
  const ctl = startTutorial({
    name: 'Mali',
    card: null,
    out: (m) => sent.push(m),
    idle: async () => {},
    guide: (st) => shown.push(st),
    ...opts,
  });
  const states = () => sent.filter((m) => m.t === 'state');
  const errors = () => sent.filter((m) => m.t === 'error');
  return { ctl, sent, shown, states, errors, last: () => states().at(-1).game };
}

/** Lets promises settle and mocked time pass, in small slices. */
export async function pass(ms) {
  await flush();
  for (let t = 0; t < ms; t += 100) {
    mock.timers.tick(100);
    await flush();
  }
}

export const actMsg = (a) => JSON.stringify({ t: 'act', a });

/** Does what step `st` asks of the player. */
export function perform(ctl, st) {
  if (st.next) ctl.next();
  else if (st.you) ctl.send(actMsg({ ...st.you }));
  else if (st.tap != null) ctl.tapped(st.tap);
}

/** Begins the lesson and plays it until the guide shows step index `n` and waits. */
export async function runTo(L, n) {
  if (L.shown.length === 0) {
    L.ctl.begin();
    await pass(2000);
  }
  while (L.shown.length - 1 < n) {
    perform(L.ctl, L.shown.at(-1));
    await pass(4000);
  }
}

export { STEPS };
