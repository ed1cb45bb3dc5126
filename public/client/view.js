// The view state of the current screen (`S.ui`): what is selected, zoomed or
// open. Screens' actions, the state queue, page changes and room visits
// replace it only through these; a control that changes one detail of it
// (the open list box, a tab) writes that detail itself.
import { S } from './core.js';

/** Nothing selected, zoomed or open. */
export function clearView() {
  S.ui = {};
}

/** The view replaced by `ui`. */
export function setView(ui) {
  S.ui = ui;
}

/** Everything closes but the live log, when it was open. */
export function keepLog() {
  S.ui = S.ui.panel === 'log' ? { panel: 'log' } : {};
}
