// Selectors of the style sheet, read as the tools that look for them on the
// drawn page need them.

/**
 * A selector with its pseudo-classes and pseudo-elements taken out: what it
 * would match in some state, as `document.querySelector` can look for it. A
 * compound that was only pseudo-classes stands for any element.
 * @param {string} sel
 */
export function bareSelector(sel) {
  let out = '';
  let quote = '';
  let bracket = 0;
  for (let i = 0; i < sel.length; i++) {
    const c = sel[i];
    if (quote) {
      out += c;
      if (c === quote) quote = '';
      continue;
    }
    if (c === '"' || c === "'") quote = c;
    if (c === '[') bracket++;
    if (c === ']') bracket--;
    if (c !== ':' || bracket) {
      out += c;
      continue;
    }
    let j = i + 1;
    if (sel[j] === ':') j++;
    while (j < sel.length && /[\w-]/.test(sel[j])) j++;
    if (sel[j] === '(') {
      for (let depth = 0; j < sel.length; j++) {
        if (sel[j] === '(') depth++;
        if (sel[j] === ')' && --depth === 0) break;
      }
      j++;
    }
    // a compound that was only pseudo-classes stands for any element
    const before = out.trimEnd().slice(-1);
    const after = sel.slice(j).trimStart()[0];
    if ((before === '' || '>+~('.includes(before) || /\s$/.test(out)) && (after === undefined || '>+~,)'.includes(after) || /^\s/.test(sel.slice(j)))) {
      out += '*';
    }
    i = j - 1;
  }
  return out.replace(/\s+/g, ' ').trim();
}

/**
 * A selector list split at its top-level commas (not those inside `:is()` or
 * an attribute's brackets).
 * @param {string} text
 */
export function splitSelectors(text) {
  const parts = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === '(' || text[i] === '[') depth++;
    else if (text[i] === ')' || text[i] === ']') depth--;
    else if (text[i] === ',' && depth === 0) {
      parts.push(text.slice(from, i));
      from = i + 1;
    }
  }
  parts.push(text.slice(from));
  return parts.map((s) => s.trim()).filter(Boolean);
}
