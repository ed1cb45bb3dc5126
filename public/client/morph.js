// The keyed patch: makes a live element's children equal to new markup while
// keeping the elements that stay, so what runs on them (animations, focus, an
// effect layer inside a seat) survives a redraw. Which node is which, and what
// is left alone, are the caller's rules; this module knows no screen.

/**
 * The caller's rules.
 * - `key(n, fresh)`: the identity of a node across redraws, or null for a
 *   node that pairs by kind (`fresh`: a node of the new markup, not in the page).
 * - `kept(n)`: a live node the patch never pairs, moves or removes (effects
 *   that remove themselves); it ends up after the patched children.
 * - `hold(old, n)`: called for a taken element before it is patched; true when
 *   the rule brought it up to date itself and its content must stay as it is.
 * - `walkEqual(n)`: whether an element equal to its old one is still walked
 *   (so `hold` can see what lies inside it).
 * - `enter(n)`: a new node about to go in as it is.
 * @typedef {{
 *   key: (n: Node, fresh: boolean) => string|null,
 *   kept?: (n: Node) => boolean,
 *   hold?: (old: Element, n: Element) => boolean,
 *   walkEqual?: (n: Element) => boolean,
 *   enter?: (n: Node) => void,
 * }} MorphRules
 */

// ── Matching ───────────────────────────────────────────────────────────────

/** What an unkeyed node pairs by: type, name and an element's first class. */
export function nodeKind(n) {
  return n.nodeType + ':' + n.nodeName + ':' + (n.nodeType === 1 ? n.classList[0] ?? '' : '');
}

// Loose old nodes by kind, each a queue taken from the front: linear however long the list.
function looseQueues() {
  const byKind = new Map();
  return {
    put(n) {
      const k = nodeKind(n);
      const q = byKind.get(k);
      if (q) q.items.push(n);
      else byKind.set(k, { items: [n], head: 0 });
    },
    take(n) {
      const q = byKind.get(nodeKind(n));
      return q && q.head < q.items.length ? q.items[q.head++] : null;
    },
    *left() {
      for (const q of byKind.values()) for (let i = q.head; i < q.items.length; i++) yield q.items[i];
    },
  };
}

// ── The DOM writes ─────────────────────────────────────────────────────────

/** Gives element `a` exactly the attributes of element `b`. */
export function syncAttrs(a, b) {
  // the live list shrinks as attributes go, so it is walked from its end
  const have = a.attributes;
  for (let i = have.length - 1; i >= 0; i--) {
    const name = have[i].name;
    if (!b.hasAttribute(name)) a.removeAttribute(name);
  }
  for (const { name, value } of b.attributes) {
    if (a.getAttribute(name) !== value) a.setAttribute(name, value);
  }
}

// ── The patch ──────────────────────────────────────────────────────────────

const never = () => false;

/**
 * Makes the children of `parent` equal to the children of `next` (which it
 * takes nodes from) under `rules`:
 *   1. index the old children: kept nodes skipped, keyed ones by key, the rest queued by kind
 *   2. each new child takes the old node of its key, or (unkeyed) the first old one of its kind
 *   3. an element taken is held by the rules, or gets the new attributes and is morphed in turn
 *      (skipped when equal); a text taken gets the new text
 *   4. a new child that took nothing goes in itself; each result is put at its position
 *   5. old nodes not taken go (before the nodes after them are placed, so those
 *      stay where they are); kept nodes stay, after the patched children
 * @param {Element} parent
 * @param {ParentNode} next
 * @param {MorphRules} rules
 */
export function morph(parent, next, rules) {
  const kept = rules.kept ?? never;
  const keyed = new Map();
  const loose = looseQueues();
  const doubles = []; // an earlier node with a key seen again is dropped, not left behind
  for (let n = parent.firstChild; n; n = n.nextSibling) {
    if (kept(n)) continue;
    const k = rules.key(n, false);
    if (k == null) loose.put(n);
    else {
      if (keyed.has(k)) doubles.push(keyed.get(k));
      keyed.set(k, n);
    }
  }

  // every new child's old node first, so the old ones that go are known
  // before anything is placed
  const news = Array.from(next.childNodes);
  const olds = news.map((n) => {
    const k = rules.key(n, true);
    if (k == null) return loose.take(n);
    const old = keyed.get(k) ?? null;
    if (old) keyed.delete(k);
    return old;
  });
  const taken = new Set(olds);

  let at = parent.firstChild;
  for (let i = 0; i < news.length; i++) {
    const n = news[i];
    const old = olds[i];
    // an old node that goes leaves now: left standing, it would make every
    // node after it move in front of it, and a moved node is styled and
    // laid out afresh with all it holds
    while (at && !taken.has(at) && !kept(at)) {
      const gone = at;
      at = at.nextSibling;
      gone.remove();
    }

    let result;
    if (old && old.nodeType === 1) {
      const el = /** @type {Element} */ (old);
      const to = /** @type {Element} */ (n);
      if (!rules.hold?.(el, to) && (!el.isEqualNode(to) || rules.walkEqual?.(to))) {
        syncAttrs(el, to);
        morph(el, to, rules);
      }
      result = old;
    } else if (old) {
      if (old.nodeValue !== n.nodeValue) old.nodeValue = n.nodeValue;
      result = old;
    } else {
      rules.enter?.(n);
      result = n;
    }

    if (result === at) at = at.nextSibling;
    else parent.insertBefore(result, at);
  }

  for (const n of keyed.values()) n.remove();
  for (const n of loose.left()) n.remove();
  for (const n of doubles) n.remove();
}
