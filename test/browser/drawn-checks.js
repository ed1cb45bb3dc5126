// Checks of a kind of fault over whatever a page has drawn, read from the
// page itself: marks placed on a card that land off it, controls a player
// cannot reach or that something covers, focus lost after a keyboard action.

/**
 * Every absolutely placed mark (badge, tab, chip) matching `mark` that is
 * drawn inside an element matching `card` has the middle of its box on that
 * card's box. Answers a line per stray mark; an empty list when all sit well.
 * `mark` and `card` may be lists of pairs: [[mark, card], ...].
 */
export function strayMarks(page, pairs) {
  return page.evaluate((pairs) => {
    const out = [];
    for (const [mark, card] of pairs) {
      for (const el of document.querySelectorAll(mark)) {
        const cs = getComputedStyle(el);
        const r = el.getBoundingClientRect();
        if (cs.position !== 'absolute' || !r.width || el.closest('[hidden]')) continue;
        const host = el.closest(card);
        if (!host) {
          out.push(`${mark} "${el.textContent.trim()}" outside any ${card}`);
          continue;
        }
        const c = host.getBoundingClientRect();
        const x = r.left + r.width / 2;
        const y = r.top + r.height / 2;
        if (x < c.left - 0.5 || x > c.right + 0.5 || y < c.top - 0.5 || y > c.bottom + 0.5) {
          const where = host.dataset.key ?? host.dataset.id ?? host.className;
          out.push(`${mark} "${el.textContent.trim()}" at (${Math.round(x)}, ${Math.round(y)}) off its ${card} ${where} (${Math.round(c.left)}–${Math.round(c.right)}, ${Math.round(c.top)}–${Math.round(c.bottom)})`);
        }
      }
    }
    return out;
  }, pairs);
}

/**
 * Every control drawn under `scope` that the player can see is on screen and
 * is what a tap at its middle reaches: nothing covers it. With `scroll` a
 * control is first scrolled to, as a player scrolls a page; without it, it
 * must be on screen as drawn (the game table's controls, never below the
 * fold). `veils` names things drawn over the page that let taps through
 * (a notice bar): a control under one is hidden all the same. Answers a line
 * per control out of reach. The page is scrolled back.
 */
export function unreachable(page, scope = 'body', { scroll = true, veils = [] } = {}) {
  return page.evaluate(([scope, scroll, veils]) => {
    const out = [];
    const sel = 'button, a[href], input, select, textarea, [role="button"], [tabindex="0"]';
    const start = [scrollX, scrollY];
    for (const el of document.querySelector(scope)?.querySelectorAll(sel) ?? []) {
      if (el.closest('[hidden], [inert], [aria-hidden="true"]')) continue;
      const cs = getComputedStyle(el);
      if (cs.visibility === 'hidden' || cs.display === 'none') continue;
      let r = el.getBoundingClientRect();
      if (r.width < 2 || r.height < 2) continue;
      if (scroll) {
        el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
        r = el.getBoundingClientRect();
      }
      const x = Math.min(Math.max(r.left + r.width / 2, 0), innerWidth - 1);
      const y = Math.min(Math.max(r.top + r.height / 2, 0), innerHeight - 1);
      const name = (el.getAttribute('aria-label') || el.textContent || el.dataset.act || el.tagName).trim().slice(0, 30);
      if (r.bottom > innerHeight + 0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 || r.left < -0.5) {
        out.push(`"${name}" (${el.dataset.act ?? el.tagName}) off screen at ${Math.round(r.left)},${Math.round(r.top)}–${Math.round(r.right)},${Math.round(r.bottom)}`);
        continue;
      }
      const hit = document.elementFromPoint(x, y);
      // a hit on what holds the control is no cover (a disabled one lets taps through)
      if (hit && !el.contains(hit) && !hit.contains(el)) {
        const by = hit.closest('[id]')?.id || hit.className || hit.tagName;
        out.push(`"${name}" (${el.dataset.act ?? el.tagName}) covered at ${Math.round(x)},${Math.round(y)} by ${by}`);
        continue;
      }
      for (const v of veils.flatMap((s) => [...document.querySelectorAll(s)])) {
        const b = v.getBoundingClientRect();
        if (v.contains(el) || !b.width) continue;
        if (r.left < b.right && r.right > b.left && r.top < b.bottom && r.bottom > b.top) {
          out.push(`"${name}" (${el.dataset.act ?? el.tagName}) hidden under ${v.className || v.id} (${Math.round(b.left)},${Math.round(b.top)}–${Math.round(b.right)},${Math.round(b.bottom)})`);
          break;
        }
      }
    }
    scrollTo(...start);
    for (const s of document.querySelectorAll('*')) if (s.scrollTop && getComputedStyle(s).overflowY !== 'visible') s.scrollTop = 0;
    return out;
  }, [scope, scroll, veils]);
}

/**
 * Where keyboard focus rests: null when it is well placed, else why not.
 * Focus is never on the page's body, and while a sheet is open it is inside
 * the topmost open sheet's layer.
 */
export function misplacedFocus(page) {
  return page.evaluate(() => {
    const a = document.activeElement;
    if (!a || a === document.body || a === document.documentElement) return 'focus on <body>';
    const layers = [...document.querySelectorAll('.overlay')].filter((o) => o.querySelector('.sheet') && o.getBoundingClientRect().width > 0);
    const top = layers.at(-1);
    if (top && !top.contains(a)) return `focus on ${a.tagName} ${a.dataset.act ?? a.className} behind the open sheet`;
    return null;
  });
}

/**
 * How each player's name drawn on the page reads. A name is what the page
 * draws in a <bdi>, the element that sets a name apart from the text around
 * it, or in an element matching `also`. A name cut by its box (its line ends
 * in an ellipsis, or a box that hides what overflows clips it) reads as the
 * characters that show, then "…"; a box that scrolls cuts nothing. Names
 * out of sight (not drawn, faded out, scrolled away, wholly outside the box
 * that shows them, or a box of a pixel, as a name read only to screen
 * readers) are left out.
 * Answers {full, shows, where} per name.
 */
export function namesAsRead(page, also = null) {
  return page.evaluate((also) => {
    const clips = (v) => v === 'hidden' || v === 'clip';
    const scrolls = (v) => v === 'auto' || v === 'scroll';
    const ellipsis = new Map();
    /** The width of "…" in `el`'s font. */
    const dots = (el) => {
      const font = getComputedStyle(el).font;
      if (!ellipsis.has(font)) {
        const c = document.createElement('canvas').getContext('2d');
        c.font = font;
        ellipsis.set(font, c.measureText('…').width);
      }
      return ellipsis.get(font);
    };
    const read = [];
    for (const b of document.querySelectorAll(also ? `bdi, ${also}` : 'bdi')) {
      const full = b.textContent.trim();
      if (!full) continue;
      const box = b.getBoundingClientRect();
      if (box.width <= 1 || box.height <= 1 || getComputedStyle(b).visibility !== 'visible') continue;
      // faded out (or not yet in: a row waiting to slide in), it is not drawn now
      let shade = 1;
      for (let a = b; a; a = a.parentElement) shade *= Number(getComputedStyle(a).opacity);
      if (shade < 0.05) continue;
      // the window onto the name: every box above it that hides what overflows
      let [left, top, right, bottom] = [-Infinity, -Infinity, Infinity, Infinity];
      // and the boxes that scroll, along the way they scroll: a name partly scrolled away is read once scrolled to
      let away = false;
      let cut = false;
      // from the name's own box (a name box that clips itself) up
      for (let a = b; a && a !== document.documentElement; a = a.parentElement) {
        const cs = getComputedStyle(a);
        const x = clips(cs.overflowX);
        const y = clips(cs.overflowY);
        if (scrolls(cs.overflowX) || scrolls(cs.overflowY)) {
          const r = a.getBoundingClientRect();
          if (scrolls(cs.overflowX) && (box.left < r.left - 1 || box.right > r.right + 1)) away = true;
          if (scrolls(cs.overflowY) && (box.top < r.top - 1 || box.bottom > r.bottom + 1)) away = true;
        }
        if (!x && !y) continue;
        const r = a.getBoundingClientRect();
        // the box's own border and padding are not the window
        const inner = {
          left: r.left + parseFloat(cs.borderLeftWidth),
          right: r.right - parseFloat(cs.borderRightWidth),
          top: r.top + parseFloat(cs.borderTopWidth),
          bottom: r.bottom - parseFloat(cs.borderBottomWidth),
        };
        let end = inner.right;
        if (x && cs.textOverflow === 'ellipsis' && a.scrollWidth > a.clientWidth + 1) {
          end -= dots(a);
          cut = true;
        }
        if (x) [left, right] = [Math.max(left, inner.left), Math.min(right, end)];
        if (y) [top, bottom] = [Math.max(top, inner.top), Math.min(bottom, inner.bottom)];
      }
      // scrolled away, or wholly outside its window (slid away), it is not drawn there now
      if (away || box.right <= left + 1 || box.left >= right - 1 || box.bottom <= top + 1 || box.top >= bottom - 1) continue;
      const where = b.closest('[class]')?.className ?? b.parentElement?.localName;
      // every line of it whole in its window (a glyph's box may stand taller than a tight line: its middle
      // says which line it is on): nothing of it is cut
      const inWindow = (r) => r.left >= left - 0.5 && r.right <= right + 0.5 && (r.top + r.bottom) / 2 >= top && (r.top + r.bottom) / 2 <= bottom;
      const text = document.createRange();
      text.selectNodeContents(b);
      if (!cut && [...text.getClientRects()].every(inWindow)) {
        read.push({ full, shows: full, where });
        continue;
      }
      // the characters whose boxes lie in the window
      let seen = '';
      let lost = false;
      const walker = document.createTreeWalker(b, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        for (let i = 0; i < n.data.length; i++) {
          const c = n.data.codePointAt(i);
          const len = c > 0xffff ? 2 : 1;
          const range = document.createRange();
          range.setStart(n, i);
          range.setEnd(n, i + len);
          const rs = [...range.getClientRects()].filter((r) => r.width > 0 || r.height > 0);
          const inside = rs.length > 0 && rs.every(inWindow);
          if (inside && !lost) seen += n.data.slice(i, i + len);
          else if (rs.length || /\S/.test(n.data.slice(i, i + len))) lost = true;
          i += len - 1;
        }
      }
      const shows = lost || cut ? seen.trimEnd() + '…' : seen;
      read.push({ full, shows, where });
    }
    return read;
  }, also);
}

/**
 * Players' names as drawn (`namesAsRead`): two names of different players
 * never read the same. Answers a line per pair of names that read alike, and
 * per name that shows nothing of itself.
 */
export async function namesApart(page, also = null) {
  return apart(await namesAsRead(page, also));
}

/** `namesApart` over names read (`namesAsRead`), perhaps at several scroll positions. */
export function apart(read) {
  const out = [];
  for (const [i, a] of read.entries()) {
    if (a.shows === '…') out.push(`"${a.full}" (${a.where}) shows nothing of itself`);
    for (const z of read.slice(i + 1)) {
      if (z.full !== a.full && z.shows === a.shows) out.push(`"${a.full}" (${a.where}) and "${z.full}" (${z.where}) both read "${a.shows}"`);
    }
  }
  return [...new Set(out)];
}

/** The least a tap target may be, each way, in CSS pixels. */
export const TAP_MIN = 44;

/**
 * Every control drawn under `scope` that the player can see and reach has a
 * hit area of at least TAP_MIN across around its middle: a tap anywhere in a
 * disc that wide (to within a pixel) lands on the control (its own box, or a
 * layer of it that widens the area without changing its look), not on a
 * neighbour or the page. Where the window's edge cuts the disc, what lies
 * beyond it is not asked for.
 * With `scroll` a control is first scrolled to. A control something covers at
 * its middle is `unreachable`'s to report. Answers a line per control too
 * small to tap, with the hit area found through its middle. The page is
 * scrolled back.
 */
export function smallTargets(page, scope = 'body', { scroll = true, min = TAP_MIN } = {}) {
  return page.evaluate(([scope, scroll, min]) => {
    const out = [];
    const sel = 'button, a[href], input:not([type="hidden"]), select, textarea, [role="button"], [tabindex="0"]';
    const start = [scrollX, scrollY];
    // to within a pixel each way: layouts place boxes at fractions of one
    const half = min / 2 - 1;
    for (const el of document.querySelector(scope)?.querySelectorAll(sel) ?? []) {
      if (el.closest('[hidden], [inert], [aria-hidden="true"]')) continue;
      const cs = getComputedStyle(el);
      if (cs.visibility === 'hidden' || cs.display === 'none' || cs.pointerEvents === 'none') continue;
      let r = el.getBoundingClientRect();
      if (r.width < 2 || r.height < 2) continue;
      if (scroll) {
        // in the middle of what scrolls it, so a scroller's edge does not cut the disc
        el.scrollIntoView({ block: 'center', inline: 'center' });
        r = el.getBoundingClientRect();
      }
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      const inView = (px, py) => px >= 0 && py >= 0 && px < innerWidth && py < innerHeight;
      const mine = (px, py) => {
        if (!inView(px, py)) return null;
        const hit = document.elementFromPoint(px, py);
        return hit != null && (el === hit || el.contains(hit));
      };
      // covered at its middle, or out of the window: unreachable's to say
      if (mine(x, y) !== true) continue;
      // the rim of a disc that wide: a finger's round tap (a round or pill-shaped button's corners are not asked for)
      const diag = half / Math.SQRT2;
      const probes = [[0, -half], [-half, 0], [half, 0], [0, half], [-diag, -diag], [diag, -diag], [-diag, diag], [diag, diag]];
      const missed = probes.filter(([dx, dy]) => mine(x + dx, y + dy) === false);
      if (!missed.length) continue;
      // how far the hit area reaches from the middle, each way (to min + 20 across)
      const reach = (dx, dy) => {
        let d = 0;
        while (d < min / 2 + 10 && mine(x + dx * (d + 1), y + dy * (d + 1)) !== false) d++;
        return d;
      };
      const w = reach(-1, 0) + reach(1, 0) + 1;
      const h = reach(0, -1) + reach(0, 1) + 1;
      const name = (el.getAttribute('aria-label') || el.textContent || el.dataset.act || el.tagName).trim().replace(/\s+/g, ' ').slice(0, 30);
      // what a tap finds instead, at the first corner or side of the square it misses
      const [dx, dy] = missed[0];
      const by = document.elementFromPoint(x + dx, y + dy);
      const other = by ? (by.dataset?.act ?? '') + (by.className && typeof by.className === 'string' ? '.' + by.className.trim().split(/\s+/).join('.') : by.tagName.toLowerCase()) : 'nothing';
      out.push(`"${name}" (${el.dataset.act ?? el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? ' .' + el.className.trim().split(/\s+/).join('.') : ''}) drawn ${Math.round(r.width)}×${Math.round(r.height)}, hit area ${w}×${h} at ${Math.round(x)},${Math.round(y)}; at ${dx > 0 ? '+' : ''}${Math.round(dx)},${dy > 0 ? '+' : ''}${Math.round(dy)} a tap finds ${other}`);
    }
    scrollTo(...start);
    for (const s of document.querySelectorAll('*')) if (s.scrollTop && getComputedStyle(s).overflowY !== 'visible') s.scrollTop = 0;
    return out;
  }, [scope, scroll, min]);
}
