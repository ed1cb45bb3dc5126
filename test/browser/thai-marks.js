// What the Thai line-break pass leaves on a page: drawn Thai it skipped, and
// its invisible marks where nothing wraps (titles, labels, the tab's title).

/**
 * Visible Thai text nodes of the page where two letters stand side by side with
 * no mark of the pass between them, and titles and labels that carry its marks.
 */
export function unpassed(page) {
  return page.evaluate(() => {
    const LETTER = /[\u0E01-\u0E30\u0E32\u0E40-\u0E46]/;
    const out = [];
    // a player's name is their own writing, drawn as they typed it
    const names = new Set([globalThis.__tarn?.me?.name].filter(Boolean));
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const el = n.parentElement;
      if (!el || el.closest('script, style, template') || el.getClientRects().length === 0) continue;
      const s = n.nodeValue;
      if (names.has(s.trim())) continue;
      for (let i = 1; i < s.length; i++) {
        if (LETTER.test(s[i]) && /[\u0E00-\u0E7F]/.test(s[i - 1])) {
          out.push(`${el.tagName.toLowerCase()}.${String(el.className).split(' ')[0]}: ${s.trim()}`);
          break;
        }
      }
    }
    // titles, labels and the tab's title never wrap: they carry none of the pass's marks
    const MARK = /[\u2060\u200b]/;
    const ATTRS = ['title', 'aria-label', 'aria-description', 'placeholder', 'alt'];
    for (const el of document.querySelectorAll('[title], [aria-label], [aria-description], [placeholder], [alt], input[value], button[value]')) {
      for (const a of el.matches('input, button') ? [...ATTRS, 'value'] : ATTRS) {
        if (MARK.test(el.getAttribute(a) ?? '')) out.push(`${el.tagName.toLowerCase()}[${a}]: ${el.getAttribute(a)}`);
      }
    }
    if (MARK.test(document.title)) out.push(`document title: ${document.title}`);
    return out;
  });
}

/**
 * Controls named by an aria-label that draw Thai of their own. Drawn Thai
 * carries the pass's marks and a label carries none, so such a name never
 * holds what the player sees (speech input and screen readers go by it):
 * a control with drawn Thai is named by its content.
 */
export function labelledOverThai(page) {
  return page.evaluate(() => {
    const THAI = /[\u0E00-\u0E7F]/;
    const CONTROLS = ['button', 'a[href]', 'input', 'select', ...['button', 'link', 'option', 'tab', 'menuitem', 'switch', 'checkbox', 'radio'].map((r) => `[role="${r}"]`)];
    const drawn = (el) => {
      let s = '';
      for (const c of el.childNodes) {
        if (c.nodeType === Node.TEXT_NODE) s += c.nodeValue;
        else if (c instanceof Element && c.getAttribute('aria-hidden') !== 'true' && !c.classList.contains('sr-only')) {
          const cs = getComputedStyle(c);
          if (cs.display !== 'none' && cs.visibility !== 'hidden') s += drawn(c);
        }
      }
      return s;
    };
    const out = [];
    for (const el of document.querySelectorAll(CONTROLS.map((c) => `${c}[aria-label]`).join(', '))) {
      if (el.getClientRects().length === 0) continue;
      const text = drawn(el).trim();
      if (THAI.test(text)) out.push(`${el.tagName.toLowerCase()}.${String(el.className).split(' ')[0]} named “${el.getAttribute('aria-label')}” draws “${text.replace(/[\u2060\u200b]/g, '')}”`);
    }
    return out;
  });
}
