// The whole style sheet. The page starts with title.css, the title screen's own
// rules, so its first frame does not wait for the whole game's style; this
// brings in style.css after that frame (the `sheet` part) and marks <html>
// `styled` once it is in. Until then title.css shows nothing but the title.

const SHEET = new URL('../style.css', import.meta.url).href;
// a dropped line: tried again after these waits, then left to the next need
const RETRY_MS = [1000, 4000];

/**
 * Adds the whole sheet to the page; resolves once it is in and <html> is
 * marked `styled`, rejects when it could not be loaded.
 * @param {Document} doc
 */
export function loadSheet(doc = globalThis.document) {
  return new Promise((resolve, reject) => {
    let tries = 0;
    const attempt = () => {
      const link = doc.createElement('link');
      link.rel = 'stylesheet';
      link.href = SHEET;
      link.onload = () => {
        doc.documentElement.classList.add('styled');
        resolve(link);
      };
      link.onerror = () => {
        link.remove();
        if (tries < RETRY_MS.length) setTimeout(attempt, RETRY_MS[tries++]);
        else reject(new Error('the style sheet could not be loaded'));
      };
      doc.head.append(link);
    };
    attempt();
  });
}
