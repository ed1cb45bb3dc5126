// Card faces: the text-free art (frame, type badge, picture window) and the
// printed faces that add the English name, type and rules to it.
import { C, o, line, svg, g, star, sparkle, dotLayer } from './kit.js';
import { SYMBOLS, WIN_W, WIN_H, miniCard } from './symbols.js';
import { CARD_TEXT } from '../../../public/cardtext.js';
import { CARDS as ENGINE_CARDS, EVENTS } from '../../../public/game/engine.js';

export const CARD_W = 700;
export const CARD_H = 1022;
const WIN_X = 62;
const WIN_Y = 252;

// key: [type, English name, also a field card]; type 'event' for events. Taken from the game's
// own tables so a print never spells a name differently from the live face.
export const CARDS = Object.fromEntries([
  ...Object.entries(ENGINE_CARDS).map(([k, c]) => [k, [c.type, c.name, Boolean(c.field)]]),
  ...Object.entries(EVENTS).map(([k, e]) => [k, ['event', e.name, false]]),
]);

export const CARD_KEYS = Object.keys(CARDS);

const TYPE = {
  off: { band: C.red, deep: '#b8392a', caption: 'Offensive' },
  def: { band: C.blue, deep: '#2f7fd6', caption: 'Defensive' },
  util: { band: C.green, deep: '#3ea84b', caption: 'Utility' },
  event: { band: C.purple, deep: '#7447d6', caption: '– Event –' },
};

// The type badge in the top left corner: a sword, a shield, a sparkle or a moon.
const GLYPH = {
  off: `<path d="M-14 14 L 16 -16 L 22 -22 L 18 -10 L -8 18Z" ${o('#fff', 5)}/><path d="M-20 6 L -6 20 M-22 22 l 8 -8" ${line(7)}/>`,
  def: `<path d="M0 -22 C 10 -18 16 -19 20 -16 C 20 4 12 16 0 24 C -12 16 -20 4 -20 -16 C -16 -19 -10 -18 0 -22Z" ${o('#fff', 5)}/>`,
  util: sparkle(0, 0, 24, '#fff', 5),
  event: `<path d="M4 -22 A 22 22 0 1 0 22 6 A 17 17 0 1 1 4 -22Z" ${o('#fff', 5)}/>`,
};

function badge(type, cx, cy) {
  return `<circle cx="${cx}" cy="${cy}" r="40" ${o(TYPE[type].band, 7)}/><circle cx="${cx}" cy="${cy}" r="30" fill="${TYPE[type].deep}"/>${g(GLYPH[type], { x: cx, y: cy, s: 1.05 })}`;
}

/** The text-free art of a card or event (700 by 1022). */
export function cardArt(key) {
  const [type] = CARDS[key];
  const t = TYPE[type];
  const corners = type === 'event' ? badge('event', 82, 92) + badge('event', CARD_W - 82, 92) : badge(type, 82, 92);
  return svg(CARD_W, CARD_H, `
<rect width="${CARD_W}" height="${CARD_H}" fill="${C.ink}"/>
<rect x="9" y="9" width="${CARD_W - 18}" height="${CARD_H - 18}" rx="38" fill="${t.band}"/>
${dotLayer(CARD_W, CARD_H, '#fff', 0.18, 18, 2.5).replace('<rect', `<rect clip-path="url(#band)"`)}
<rect x="34" y="34" width="${CARD_W - 68}" height="${CARD_H - 68}" rx="24" fill="#fffdf6" stroke="${C.ink}" stroke-width="8"/>
<rect x="46" y="${CARD_H - 118}" width="${CARD_W - 92}" height="14" rx="7" fill="${t.band}" opacity=".18"/>
<g transform="translate(${WIN_X} ${WIN_Y})" clip-path="url(#win)">${SYMBOLS[key]()}</g>
<rect x="${WIN_X}" y="${WIN_Y}" width="${WIN_W}" height="${WIN_H}" rx="26" fill="none" stroke="${C.ink}" stroke-width="10"/>
<path d="M${WIN_X + 20} ${WIN_Y + 14} H ${WIN_X + WIN_W - 20}" ${line(6, '#fff')} opacity=".5"/>
${corners}`, {
    defs: `<clipPath id="win"><rect width="${WIN_W}" height="${WIN_H}" rx="26"/></clipPath>
<clipPath id="band"><rect x="9" y="9" width="${CARD_W - 18}" height="${CARD_H - 18}" rx="38"/></clipPath>`,
  });
}

const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');

/**
 * A printed face as HTML at width w: the art with the English texts laid out
 * like the live-text face. Small prints drop the story and enlarge the name and rules, as small faces do.
 */
export function printedFace(key, w) {
  const [type, name, field] = CARDS[key];
  // the game's own card texts, so prints match live faces
  const [, rules, , story] = CARD_TEXT[key];
  const u = w / 100; // one cqw
  const small = w < 400;
  const fit = Math.min(1, 15 / [...name].length);
  const cap = (text, extra) => `<div style="position:absolute;top:${(type === 'event' ? 9.4 : 6.1)}%;${extra};font:500 ${6.6 * u}px/1 Oswald;color:#111">${text}</div>`;
  const types = type === 'event' ? cap(TYPE.event.caption, 'left:0;right:0;text-align:center')
    : cap(TYPE[type].caption, 'left:18.2%') + (type === 'off' && field ? cap(TYPE.def.caption, 'left:68.5%') : '');
  const nameCss = small ? `top:14%;font-size:${13 * u * fit}px` : `top:15.5%;font-size:${10 * u * fit}px`;
  const ruleCss = small ? `top:66%;font:500 ${6.4 * u}px/1.22 Oswald` : `top:77%;font:500 ${4.5 * u}px/1.25 Oswald`;
  const rule = `<div style="position:absolute;left:0;right:0;${ruleCss};padding:0 ${9 * u}px;text-align:center;text-wrap:balance;color:#111">${esc(rules)}</div>`;
  const storyDiv = small || !story ? '' : `<div style="position:absolute;left:0;right:0;top:67.5%;padding:0 ${12 * u}px;font:500 ${4 * u}px/1.38 Oswald;text-align:center;text-wrap:balance;color:#555">Story : ${esc(story)}</div>`;
  const nul = key === 'null' ? `<div style="position:absolute;left:0;right:0;top:${small ? 40 : 42}%;font:500 ${(small ? 8 : 6.3) * u}px/1.2 Oswald;text-align:center;color:#555">[${esc(rules)}]</div>` : '';
  return `<div style="position:relative;width:${w}px;height:${Math.round(w * CARD_H / CARD_W)}px;overflow:hidden">
<img src="data:image/svg+xml;base64,${Buffer.from(cardArt(key)).toString('base64')}" style="position:absolute;inset:0;width:100%;height:100%">
${types}<div style="position:absolute;left:0;right:0;${nameCss};padding:0 ${4 * u}px;font-family:Oswald;font-weight:600;line-height:1.1;text-align:center;color:#111;text-wrap:balance">${esc(name)}</div>
${nul}${storyDiv}${rule}</div>`;
}

/** A card back: a coloured field, a border pattern and a centre emblem. */
export function cardBack(w, h, { field = C.navy, deep = C.navyDeep, accent = C.butter, scene = '' } = {}) {
  const cx = w / 2, cy = h / 2, k = w / 700;
  const inner = scene || `${dotLayer(w, h, accent, 0.22, 26 * k, 4 * k)}
<g opacity=".9">${[0, 1, 2, 3].map((i) => `<path d="M${cx} ${cy - 330 * k} L ${cx + 200 * k} ${cy} L ${cx} ${cy + 330 * k} L ${cx - 200 * k} ${cy}Z" fill="none" stroke="${accent}" stroke-width="${6 * k}" transform="rotate(${i * 45} ${cx} ${cy}) scale(1)" opacity=".35"/>`).join('')}</g>`;
  return svg(w, h, `
<rect width="${w}" height="${h}" fill="${C.ink}"/>
<rect x="${9 * k}" y="${9 * k}" width="${w - 18 * k}" height="${h - 18 * k}" rx="${38 * k}" fill="#fffdf6"/>
<rect x="${30 * k}" y="${30 * k}" width="${w - 60 * k}" height="${h - 60 * k}" rx="${26 * k}" fill="${field}" stroke="${C.ink}" stroke-width="${8 * k}"/>
<g clip-path="url(#field)">${inner}</g>
<rect x="${58 * k}" y="${58 * k}" width="${w - 116 * k}" height="${h - 116 * k}" rx="${16 * k}" fill="none" stroke="${accent}" stroke-width="${6 * k}" stroke-dasharray="${2 * k} ${16 * k}" stroke-linecap="round"/>
<circle cx="${cx}" cy="${cy}" r="${150 * k}" fill="${deep}" stroke="${C.ink}" stroke-width="${10 * k}"/>
<circle cx="${cx}" cy="${cy}" r="${122 * k}" fill="none" stroke="${accent}" stroke-width="${8 * k}"/>
${g(star(4, 100, 30, o(accent, 8)) + star(4, 56, 18, o('#fff', 6), -45) + `<circle r="16" ${o(C.red, 6)}/>`, { x: cx, y: cy, s: k })}
${[[1, 1], [1, -1], [-1, 1], [-1, -1]].map(([sx, sy]) => sparkle(cx + sx * (w / 2 - 110 * k), cy + sy * (h / 2 - 120 * k), 26 * k, accent, 5 * k)).join('')}`, {
    defs: `<clipPath id="field"><rect x="${30 * k}" y="${30 * k}" width="${w - 60 * k}" height="${h - 60 * k}" rx="${26 * k}"/></clipPath>`,
  });
}

export { miniCard };
