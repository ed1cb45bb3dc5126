// The client's own list box in place of a `select`: the markup, and the two
// named actions that open it and pick an option. What a pick does belongs to
// the screen that draws the box: each screen exports its `PICKS` (list box
// kind to handler), listed in actions.js and merged here once by input.js.
import { S, esc, own } from './core.js';
import { plainText } from './thai.js';
import { hooks } from './hooks.js';

/**
 * The list box `id` of kind `kind` showing `value`.
 * @param {string} id @param {string} kind @param {string|number|null} value
 * @param {Array<{v: string|number, label: string, off?: boolean, on?: boolean}>} opts
 * @param {{seat?: number|null, label?: string}} [more]
 */
export function dropdown(id, kind, value, opts, { seat = null, label = '' } = {}) {
  const open = S.ui.dd === id;
  const cur = opts.find((o) => o.on) ?? opts.find((o) => String(o.v) === String(value ?? '')) ?? opts[0];
  const seatAttr = seat != null ? ` data-seat="${esc(seat)}"` : '';
  // the button is named by its content: the label, hidden, then the option it shows, so a
  // screen reader hears both and the name holds the drawn text as drawn (Thai with its marks)
  const heard = label ? `<span class="sr-only">${esc(label)}: </span>` : '';
  let list = '';
  if (open) {
    list =
      `<div class="dd-list" role="listbox" aria-label="${esc(plainText(label))}">` +
      opts
        .map(
          (o) =>
            `<button type="button" role="option" class="dd-opt${o === cur ? ' on' : ''}" aria-selected="${o === cur}"` +
            ` data-act="ddPick" data-kind="${esc(kind)}"${seatAttr} data-v="${esc(o.v)}"${o.off ? ' disabled' : ''}>` +
            `${esc(o.label)}</button>`,
        )
        .join('') +
      '</div>';
  }
  return (
    `<div class="dd${open ? ' open' : ''}">` +
    `<button type="button" class="dd-btn" data-act="dd" data-id="${esc(id)}" aria-haspopup="listbox"` +
    ` aria-expanded="${open}">${heard}<span class="dd-val">${esc(cur?.label ?? '')}</span>` +
    '<span class="dd-chev" aria-hidden="true">▾</span></button>' +
    list +
    '</div>'
  );
}

/**
 * What a pick does, by list box kind: `(value, el)`. Filled once by
 * input.js's start from the screens' `PICKS`; looked up as own keys only.
 * @type {Object<string, (v: string, el: HTMLElement) => any>}
 */
export const PICK = Object.create(null);

/** Closes the open list box; the caller redraws. */
export function closeDropdown() {
  S.ui.dd = null;
}

export const ACTS = {
  dd: (el) => {
    const id = el.dataset.id ?? null;
    S.ui.dd = S.ui.dd === id ? null : id;
    hooks.render();
  },
  ddPick: (el) => {
    closeDropdown();
    const pick = own(PICK, el.dataset.kind);
    if (pick) pick(el.dataset.v ?? '', el);
    hooks.render();
  },
};
