// The whole style sheet. The page starts with title.css, the title screen's own
// rules, so its first frame does not wait for the whole game's style; this
// brings in style.css after that frame (the `sheet` part) and marks <html>
// `styled` once it is in. Until then title.css shows nothing but the title and
// the notes of what is on its way (a loading note, Try again).

const SHEET = new URL('../style.css', import.meta.url).href;
// The pictures of a pressed, a disabled and a danger button: the title draws
// none of them, so they come once the whole sheet is in (a first press still
// finds its tear there), not in the head beside the first screen's modules.
const PRESS_ART = ['button_red', 'button_grey', 'button_blue_down', 'button_yellow_down', 'button_red_down', 'tear_step1', 'tear_step2'];
/** @view @type {HTMLImageElement[]|null} kept, so the pictures stay decoded */
let pressArt = null;

/**
 * Adds the whole sheet to the page; resolves once it is in and <html> is
 * marked `styled`, rejects when this try could not load it (the parts' loader
 * tries again, as for any part).
 * @param {Document} doc
 */
export function loadSheet(doc = globalThis.document) {
  return new Promise((resolve, reject) => {
    const link = doc.createElement('link');
    link.rel = 'stylesheet';
    link.href = SHEET;
    link.onload = () => {
      doc.documentElement.classList.add('styled');
      giveFocus(doc);
      warmPressArt();
      resolve(link);
    };
    link.onerror = () => {
      link.remove();
      reject(new Error('the style sheet could not be loaded'));
    };
    doc.head.append(link);
  });
}

/** @view @type {{el: HTMLElement, was: Element|null}|null} the focus asked for, and where it was then */
let focusLater = null;

/**
 * Focuses `el` now, or, while the whole sheet is not in (what it belongs to is
 * not shown yet, and a hidden element takes no focus), once it is, unless the
 * focus has moved meanwhile.
 * @param {HTMLElement|null|undefined} el
 */
export function focusWhenShown(el) {
  if (!el) return;
  const doc = el.ownerDocument;
  if (doc.documentElement.classList.contains('styled')) el.focus();
  else focusLater = { el, was: doc.activeElement };
}

/** The focus asked for before the sheet came, given now. */
function giveFocus(doc) {
  const ask = focusLater;
  focusLater = null;
  const now = doc.activeElement;
  if (ask?.el.isConnected && (now === ask.was || now == null || now === doc.body)) ask.el.focus();
}

/** Fetches the pressed, disabled and danger buttons' pictures once. */
function warmPressArt() {
  const Img = globalThis.Image;
  if (pressArt || typeof Img !== 'function') return;
  pressArt = PRESS_ART.map((name) => {
    const img = new Img();
    img.src = new URL(`../ui/${name}.webp`, import.meta.url).href;
    return img;
  });
}
