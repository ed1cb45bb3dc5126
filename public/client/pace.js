// The effect pace has one writer. The state queue sets the backlog's pace; the
// last hit fixes it at its slow motion and a forming card caps it, each for as
// long as it holds. Letting go returns to the backlog's pace of that moment,
// never to a value saved before the hold, and a state arriving meanwhile never
// lifts a hold.
import * as FX from '../fx-look.js';

let backlog = 1;
/** @type {{fixed?: number, cap?: number}[]} */
const holds = [];

function write() {
  let p = backlog;
  for (const h of holds) if (h.fixed != null) p = h.fixed;
  for (const h of holds) if (h.cap != null) p = Math.min(p, h.cap);
  FX.settings.pace = p;
}

/** The state queue's pace for its backlog; a hold in force still wins. */
export function setBacklogPace(p) {
  backlog = p;
  write();
}

/** The backlog's own pace, whatever holds it. */
export function backlogPace() {
  return backlog;
}

/**
 * Holds the pace at `fixed` or at most `cap` until the returned function is
 * called (once is enough; later calls do nothing).
 * @param {{fixed?: number, cap?: number}} hold
 */
export function holdPace(hold) {
  const h = { ...hold };
  holds.push(h);
  write();
  return () => {
    const i = holds.indexOf(h);
    if (i < 0) return;
    holds.splice(i, 1);
    write();
  };
}
