// Players' names: what a name may hold and how long it may be. Shared by the
// client, which cleans what the player types, and the game server, which
// cleans whatever a socket or a request says.

/** The longest name, in characters (code points, not UTF-16 units). */
export const NAME_MAX = 16;

// What a name loses: controls, line and paragraph separators, format
// characters (direction marks and overrides, zero-width spaces, the byte order
// mark, tags, the annotation marks) and the other characters that draw as
// nothing (the Hangul fillers, the blank braille pattern). Kept: the joiners
// and variation selectors that emoji and several scripts are written with,
// and tags inside an emoji flag (a black flag, tag letters, a cancel tag).
const FLAG_TAGS = '\\u{1F3F4}[\\u{E0020}-\\u{E007E}]+\\u{E007F}';
const KEEP = '[\\u200C\\u200D\\u180B-\\u180D\\u180F\\uFE00-\\uFE0F\\u{E0100}-\\u{E01EF}]';
const DROP = '[\\p{Cc}\\p{Cf}\\p{Zl}\\p{Zp}\\p{Default_Ignorable_Code_Point}\\u2800]';
const STRIP = new RegExp(`(${FLAG_TAGS})|(?!${KEEP})${DROP}`, 'gu');
// A name shows something only with a character that is not a blank, a joiner or a mark alone.
const SHOWS = /[^\p{White_Space}\p{M}\u200C\u200D]/u;

let graphemes = null;

/**
 * A name as players see it: without the characters above, trimmed. A name
 * with nothing left to see is empty, and so is one holding a lone surrogate
 * (no text at all).
 */
export function cleanName(v) {
  if (typeof v !== 'string' || /\p{Cs}/u.test(v)) return '';
  const s = v.replace(STRIP, (m, flag) => flag ?? '').trim();
  return SHOWS.test(s) ? s : '';
}

/** A name's length as the player sees it: code points, so an emoji or a Thai mark counts once each. */
export const nameLength = (v) => [...String(v ?? '')].length;

/**
 * The longest start of `s` within `max` code points that ends between two
 * characters as drawn: an emoji sequence or a letter with its marks is never
 * cut in two.
 */
export function clip(s, max = NAME_MAX) {
  const text = String(s ?? '');
  if (nameLength(text) <= max) return text;
  graphemes ??= new Intl.Segmenter(undefined, { granularity: 'grapheme' });
  let out = '';
  let n = 0;
  for (const { segment } of graphemes.segment(text)) {
    const len = nameLength(segment);
    if (n + len > max) break;
    out += segment;
    n += len;
  }
  return out;
}

/** A name from outside made fit to show: cleaned, cut to NAME_MAX, and empty when nothing is left to see. */
export function fitName(v) {
  return cleanName(clip(cleanName(v)));
}
