// Emotes and avatars: round sticker characters in one style.
import { C, o, line, svg, g, star, sparkle, stickerFilter } from './kit.js';

const YEL = '#ffd34d';
const eye = (x, y, r = 13) => `<ellipse cx="${x}" cy="${y}" rx="${r * 0.8}" ry="${r}" fill="${C.ink}"/><circle cx="${x + r * 0.25}" cy="${y - r * 0.35}" r="${r * 0.3}" fill="#fff"/>`;
const closedEye = (x, y, w = 22, up = true) => `<path d="M${x - w} ${y} Q ${x} ${y + (up ? -w : w)} ${x + w} ${y}" ${line(9)}/>`;
const cheek = (x, y) => `<ellipse cx="${x}" cy="${y}" rx="18" ry="10" fill="${C.pink}" opacity=".7"/>`;
const head = (fill = YEL, r = 100) => `<circle r="${r}" ${o(fill, 9)}/><path d="M${-r * 0.62} ${-r * 0.5} Q ${-r * 0.4} ${-r * 0.78} ${-r * 0.05} ${-r * 0.82}" ${line(10, '#fff')} opacity=".55"/>`;
const heartShape = (s, fill) => `<path d="M0 ${s * 0.35} C ${-s * 0.9} ${-s * 0.25} ${-s * 0.55} ${-s * 0.95} 0 ${-s * 0.45} C ${s * 0.55} ${-s * 0.95} ${s * 0.9} ${-s * 0.25} 0 ${s * 0.35}Z" ${o(fill, 7)}/>`;
const tear = (x, y, s = 1) => `<path d="M${x} ${y} q ${-16 * s} ${26 * s} 0 ${34 * s} q ${16 * s} ${-8 * s} 0 ${-34 * s}Z" ${o(C.ice, 6)}/>`;

function thumb(down) {
  return g(`<rect x="-70" y="-10" width="44" height="100" rx="12" ${o(C.blue, 9)}/>
<path d="M-26 -6 L 8 -70 C 16 -90 46 -84 40 -60 L 32 -24 H 72 C 92 -24 96 0 84 8 C 98 16 94 36 80 40 C 90 50 84 68 70 70 C 76 82 66 96 52 96 H -26Z" ${o(C.skin, 9)}/>
<path d="M40 8 H 82 M38 40 H 80 M40 70 H 70" ${line(7)}/>`, { r: down ? 180 : 0, sx: down ? -1 : 1 });
}

// free emotes (256 by 256), drawn on a 256 canvas
const FREE = {
  little_laugh: () => head() + closedEye(-36, -18) + closedEye(36, -18) + cheek(-58, 22) + cheek(58, 22) +
    `<path d="M-44 18 Q 0 74 44 18Z" ${o('#7a2b2b', 8)}/><path d="M-24 44 Q 0 58 24 44" ${line(6, C.pink)}/>` + sparkle(92, -86, 16, '#fff'),
  love: () => head() + g(heartShape(56, C.red), { x: -36, y: -14 }) + g(heartShape(56, C.red), { x: 36, y: -14 }) +
    `<path d="M-30 36 Q 0 64 30 36" ${line(9)}/>` + g(heartShape(34, C.pink), { x: 84, y: -84, r: 14 }),
  sus: () => head() + `<path d="M-62 -34 H -14 M14 -34 H 62" ${line(9)}/>` +
    `<ellipse cx="-36" cy="-12" rx="22" ry="12" fill="#fff" stroke="${C.ink}" stroke-width="6"/><circle cx="-24" cy="-12" r="8" fill="${C.ink}"/>` +
    `<ellipse cx="36" cy="-12" rx="22" ry="12" fill="#fff" stroke="${C.ink}" stroke-width="6"/><circle cx="48" cy="-12" r="8" fill="${C.ink}"/>` +
    `<path d="M-20 44 H 30" ${line(9)}/>`,
  crying: () => head(C.ice) + closedEye(-36, -14, 22, false) + closedEye(36, -14, 22, false) +
    `<path d="M-34 58 Q 0 26 34 58" ${line(9)}/>` + tear(-44, 4, 1.3) + tear(44, 4, 1.3) + tear(-70, 40, 0.9),
  angry: () => head(C.red) + `<path d="M-66 -50 L -14 -30 M66 -50 L 14 -30" ${line(11)}/>` + eye(-36, -8, 12) + eye(36, -8, 12) +
    `<path d="M-34 54 Q 0 30 34 54" ${line(10)}/>` +
    g(`<path d="M-20 -20 L -6 -6 M20 -20 L 6 -6 M-20 20 L -6 6 M20 20 L 6 6" ${line(9)}/>`, { x: 78, y: -78 }),
  freeze: () => head(C.ice) + eye(-36, -12, 12) + eye(36, -12, 12) +
    `<path d="M-40 40 l 10 -10 l 10 10 l 10 -10 l 10 10 l 10 -10 l 10 10 l 10 -10" ${line(8)}/>` +
    `<path d="M-80 -58 Q 0 -120 80 -58 L 66 -40 L 58 -64 L 40 -34 L 30 -70 L 10 -40 L 0 -76 L -14 -42 L -30 -70 L -44 -36 L -56 -62 L -68 -40Z" ${o('#fff', 7)}/>` +
    sparkle(90, 80, 16, '#fff'),
  thumb_up: () => thumb(false),
  thumb_down: () => thumb(true),
};

// emote items (384 by 384), on the same 256 design grid scaled up
const ITEMS = {
  'emote.biting_finger': () => head() + eye(-36, -20, 14) + eye(36, -20, 14) +
    `<path d="M-44 -52 Q -30 -62 -18 -50 M44 -52 Q 30 -62 18 -50" ${line(8)}/>` +
    `<ellipse cx="0" cy="40" rx="30" ry="24" ${o('#7a2b2b', 8)}/>` +
    `<rect x="-12" y="10" width="26" height="70" rx="12" ${o(C.skin, 8)}/><path d="M-4 18 h 12" ${line(6, '#fff')}/>` +
    `<path d="M-14 26 h 30" ${line(5, '#fff')}/>` + sparkle(-86, -80, 14, C.ice),
  'emote.crystal': () => g(crystalGem(1.6), { y: 6 }) + eye(-24, 10, 10) + eye(24, 10, 10) + `<path d="M-14 34 Q 0 46 14 34" ${line(7)}/>` +
    sparkle(-88, -70, 16, '#fff') + sparkle(86, -40, 12, '#fff'),
  'emote.dinosaur': () => `<path d="M-90 96 C -100 20 -80 -90 10 -96 C 90 -100 110 -40 96 0 C 90 20 60 30 30 28 L 30 96Z" ${o(C.green, 9)}/>
<path d="M-60 -80 l 20 -30 l 10 26 l 22 -26 l 8 28 l 24 -20 l 2 28" ${o(C.leaf, 7)}/>` +
    eye(10, -44, 13) + `<circle cx="78" cy="-34" r="5" fill="${C.ink}"/><path d="M20 8 Q 60 20 94 4" ${line(8)}/>
<path d="M34 10 l 8 12 l 8 -10 l 8 12 l 8 -12" ${o('#fff', 4)}/>` +
    [[-60, 40], [-40, -10], [-70, -30]].map(([x, y]) => `<circle cx="${x}" cy="${y}" r="9" fill="${C.leaf}"/>`).join(''),
  'emote.emo': () => head('#e9d8ff') + eye(36, -4, 12) + `<path d="M-30 50 Q 0 36 30 50" ${line(8)}/>` +
    `<path d="M-104 -20 C -110 -90 -40 -126 30 -110 C 80 -100 108 -60 100 -30 C 60 -60 20 -60 -10 -40 C -20 20 -50 40 -70 36 C -90 30 -100 10 -104 -20Z" ${o('#2b2540', 9)}/>` +
    `<path d="M-40 -80 Q 0 -96 50 -88" ${line(8, C.purple)}/>` + tear(40, 20, 0.8),
  'emote.monkey_thinking': () => `<circle cx="-92" cy="-10" r="34" ${o(C.brown, 9)}/><circle cx="92" cy="-10" r="34" ${o(C.brown, 9)}/>
<circle cx="-92" cy="-10" r="18" fill="#f2c28e"/><circle cx="92" cy="-10" r="18" fill="#f2c28e"/>` + head(C.brown, 96) +
    `<path d="M-64 0 C -70 -60 -10 -60 0 -30 C 10 -60 70 -60 64 0 C 64 70 -64 70 -64 0Z" ${o('#f2c28e', 8)}/>` +
    eye(-26, -14, 11) + eye(26, -18, 11) + `<path d="M-24 34 Q 0 26 24 40" ${line(8)}/><path d="M-8 10 h 4 M6 10 h 4" ${line(6)}/>` +
    g(`<path d="M-10 0 C -30 -10 -40 30 -10 40 L 40 40 C 60 40 60 20 40 18 L 10 18 L 16 -14 C 18 -30 0 -34 -4 -18Z" ${o('#f2c28e', 8)}/>`, { x: 40, y: 82, s: 0.9 }) +
    `<circle cx="96" cy="-92" r="10" ${o('#fff', 5)}/><circle cx="116" cy="-120" r="15" ${o('#fff', 5)}/>`,
  'emote.proud': () => head() + closedEye(-36, -18, 20, true) + closedEye(36, -18, 20, true) +
    `<path d="M-30 36 Q 10 60 40 26" ${line(9)}/>` + cheek(-58, 14) + cheek(58, 14) +
    g(star(5, 40, 18, o(C.butter, 7)), { x: 84, y: -86, r: 12 }) + sparkle(-92, -80, 14, '#fff'),
  'emote.sigma': () => head() + `<path d="M-84 -30 H 84 L 74 -4 C 70 14 20 14 14 -6 L 8 -20 H -8 L -14 -6 C -20 14 -70 14 -74 -4Z" ${o(C.ink, 6)}/>
<path d="M-60 -22 l 20 0" ${line(6, '#fff')} opacity=".7"/><path d="M40 -22 l 20 0" ${line(6, '#fff')} opacity=".7"/>` +
    `<path d="M-26 48 Q 10 56 36 38" ${line(9)}/><path d="M-40 -60 l 30 -6" ${line(8)}/><path d="M40 -64 l 30 6" ${line(8)}/>` + sparkle(92, -86, 16, '#fff'),
  'emote.smile_teeth': () => head() + eye(-36, -24, 14) + eye(36, -24, 14) +
    `<path d="M-62 12 Q 0 20 62 12 Q 56 78 0 78 Q -56 78 -62 12Z" ${o('#fff', 9)}/>
<path d="M-58 34 Q 0 42 58 34 M-30 16 V 76 M0 18 V 78 M30 16 V 76" ${line(6)}/>` + cheek(-72, -2) + cheek(72, -2),
  'avatar.little_monster': () => `<path d="M-70 -70 L -96 -118 L -44 -92Z M70 -70 L 96 -118 L 44 -92Z" ${o(C.butter, 8)}/>
<path d="M-100 100 C -110 40 -110 -90 0 -96 C 110 -90 110 40 100 100 L 76 84 L 54 104 L 30 84 L 0 104 L -30 84 L -54 104 L -76 84Z" ${o(C.purple, 9)}/>` +
    `<circle cx="0" cy="-20" r="42" ${o('#fff', 8)}/><circle cx="8" cy="-14" r="20" fill="${C.ink}"/><circle cx="16" cy="-24" r="7" fill="#fff"/>
<path d="M-44 44 Q 0 74 44 44" ${o('#7a2b2b', 8)}/><path d="M-26 50 l 8 14 l 8 -12 M14 52 l 8 12 l 8 -14" ${o('#fff', 4)}/>` +
    `<path d="M-70 -40 q 10 -30 40 -40" ${line(8, '#fff')} opacity=".5"/>`,
  'avatar.timekeeper': () => g(timekeeper(), { y: 26 }),
};

function timekeeper() {
  return `<path d="M-90 110 C -90 20 -60 -10 0 -10 C 60 -10 90 20 90 110Z" ${o('#4a5fb8', 9)}/>` +
    `<circle cy="-40" r="62" ${o(C.skin, 9)}/>` +
    `<path d="M-52 -20 C -60 60 -10 92 0 100 C 10 92 60 60 52 -20 C 30 0 -30 0 -52 -20Z" ${o('#fff', 8)}/>` +
    `<path d="M-120 -74 Q 0 -60 120 -74 L 70 -92 Q 40 -190 -20 -170 Q -60 -150 -70 -92Z" ${o(C.violet, 9)}/>` +
    g(`<circle r="26" ${o(C.butter, 7)}/><path d="M0 -14 V 0 L 10 8" ${line(6)}/>`, { x: 10, y: -118 }) +
    closedEye(-22, -44, 14, false) + closedEye(22, -44, 14, false) + `<path d="M-30 -20 Q 0 -8 30 -20" ${line(8)}/>` +
    g(`<circle r="30" ${o(C.gold, 8)}/><circle r="20" fill="#fff" stroke="${C.ink}" stroke-width="4"/><path d="M0 -12 V 0 L 9 6" ${line(5)}/>`, { x: 60, y: 70 });
}

export function crystalGem(s = 1) {
  return g(`<path d="M0 -60 L 42 -14 L 0 60 L -42 -14Z" ${o(C.ice, 8)}/>
<path d="M0 -60 L 16 -14 L 0 60 L -16 -14Z" fill="#d8f6ff"/><path d="M-42 -14 H 42" ${line(5)}/>
<path d="M0 -60 L 16 -14 L 0 60 M0 -60 L -16 -14 L 0 60" ${line(4)} opacity=".6"/>
<path d="M-22 -30 l 10 -12" ${line(6, '#fff')}/>`, { s });
}

const sticker = (size, body, scale) => svg(size, size, g(body, { x: size / 2, y: size / 2, s: scale }).replace('<g ', '<g filter="url(#st)" '), {
  defs: stickerFilter('st', Math.round(size / 40), Math.max(3, Math.round(size / 70))),
});

export const FREE_EMOTES = Object.keys(FREE);
export const freeEmote = (name) => sticker(256, FREE[name](), 0.98);
export const ITEM_IDS = Object.keys(ITEMS);
export const itemArt = (id) => sticker(384, ITEMS[id](), id === 'avatar.timekeeper' ? 1.2 : 1.28);
