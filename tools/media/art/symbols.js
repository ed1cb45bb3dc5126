// The picture of each card and event, drawn in the card's window
// (576 by 416, origin at its top left). Each shows what the card does.
import { C, o, line, g, star, sparkle, blob, cloud, flame, rng, dotLayer } from './kit.js';

export const WIN_W = 576;
export const WIN_H = 416;

const bg = (fill) => `<rect x="-10" y="-10" width="${WIN_W + 20}" height="${WIN_H + 20}" fill="${fill}"/>`;
const hills = (fill, y = 340) =>
  `<path d="M-20 ${y} Q 80 ${y - 40} 180 ${y - 8} T 380 ${y - 12} T 600 ${y - 30} V 440 H -20Z" ${o(fill)}/>`;
function stars(n, seed, color = C.butter, area = [0, 0, WIN_W, 260]) {
  const rand = rng(seed);
  let s = '';
  for (let i = 0; i < n; i++) {
    const x = area[0] + rand() * area[2], y = area[1] + rand() * area[3];
    s += i % 3 ? `<circle cx="${x.toFixed(0)}" cy="${y.toFixed(0)}" r="${(3 + rand() * 3).toFixed(1)}" fill="${color}" opacity=".8"/>`
      : sparkle(x, y, 10 + rand() * 6, color, 3);
  }
  return s;
}
const dots = (color, op = 0.14) => dotLayer(WIN_W, WIN_H, color, op);

// A small playing card (a back) centred on 0,0
export function miniCard(w = 90, fill = C.navy, accent = C.butter, sw = 7) {
  const h = w * 1.46;
  return `<rect x="${-w / 2}" y="${-h / 2}" width="${w}" height="${h}" rx="${w * 0.12}" ${o('#fff', sw)}/>
<rect x="${-w / 2 + w * 0.1}" y="${-h / 2 + w * 0.1}" width="${w * 0.8}" height="${h - w * 0.2}" rx="${w * 0.07}" fill="${fill}"/>
${star(4, w * 0.26, w * 0.1, `fill="${accent}"`)}`;
}

function snowflake(r, fill = '#fff', sw = 7) {
  let arms = '';
  for (let i = 0; i < 6; i++) {
    arms += g(`<path d="M0 0 V${-r} M0 ${-r * 0.55} L${-r * 0.24} ${-r * 0.78} M0 ${-r * 0.55} L${r * 0.24} ${-r * 0.78} M0 ${-r * 0.28} L${-r * 0.18} ${-r * 0.42} M0 ${-r * 0.28} L${r * 0.18} ${-r * 0.42}"/>`, { r: i * 60 });
  }
  return `<g ${line(sw + 9)}>${arms}</g><g ${line(sw, fill)}>${arms}</g>`;
}

function shard(len, wid, fill = C.ice) {
  return `<path d="M0 ${-len} L${wid} ${-len * 0.2} L${wid * 0.6} ${len * 0.3} L${-wid * 0.5} ${len * 0.28} L${-wid} ${-len * 0.25}Z" ${o(fill, 7)}/>
<path d="M0 ${-len * 0.8} L${wid * 0.5} ${-len * 0.22} L0 ${len * 0.1}Z" fill="#fff" opacity=".75"/>`;
}

function heart(s, fill = C.red, sw = 8) {
  return `<path d="M0 ${s * 0.35} C ${-s * 0.9} ${-s * 0.25} ${-s * 0.55} ${-s * 0.95} 0 ${-s * 0.45} C ${s * 0.55} ${-s * 0.95} ${s * 0.9} ${-s * 0.25} 0 ${s * 0.35}Z" ${o(fill, sw)}/>
<path d="M${-s * 0.42} ${-s * 0.45} q ${s * 0.1} ${-s * 0.16} ${s * 0.26} ${-s * 0.08}" ${line(sw * 0.7, '#fff')} opacity=".8"/>`;
}

function bolt(s, fill = C.flame, sw = 7) {
  return `<path d="M${s * 0.15} ${-s} L${-s * 0.45} ${s * 0.1} L${-s * 0.02} ${s * 0.1} L${-s * 0.2} ${s} L${s * 0.5} ${-s * 0.2} L${s * 0.05} ${-s * 0.2}Z" ${o(fill, sw)}/>`;
}

function arrow(len, { shaft = C.brown, head = C.stone, fletch = C.red } = {}) {
  return `<path d="M${-len / 2} 0 H${len / 2 - 30}" ${line(20)}/><path d="M${-len / 2} 0 H${len / 2 - 30}" ${line(10, shaft)}/>
<path d="M${len / 2} 0 L${len / 2 - 40} -20 L${len / 2 - 32} 0 L${len / 2 - 40} 20Z" ${o(head, 7)}/>
<path d="M${-len / 2 + 4} 0 L${-len / 2 - 24} -20 L${-len / 2 + 30} -20 L${-len / 2 + 44} 0 L${-len / 2 + 30} 20 L${-len / 2 - 24} 20Z" ${o(fletch, 7)}/>`;
}

function shieldShape(w, h) {
  return `M0 ${-h / 2} C ${w * 0.3} ${-h * 0.42} ${w * 0.42} ${-h * 0.5} ${w / 2} ${-h * 0.42} C ${w * 0.52} ${h * 0.05} ${w * 0.3} ${h * 0.35} 0 ${h / 2} C ${-w * 0.3} ${h * 0.35} ${-w * 0.52} ${h * 0.05} ${-w / 2} ${-h * 0.42} C ${-w * 0.42} ${-h * 0.5} ${-w * 0.3} ${-h * 0.42} 0 ${-h / 2}Z`;
}

function rock(r, seed = 7, fill = '#9b7b63') {
  const rand = rng(seed);
  return `<path d="${blob(0, 0, r, 8, 0.12, seed)}" ${o(fill, 8)}/>
<circle cx="${-r * 0.3}" cy="${-r * 0.2}" r="${r * 0.18}" ${o('#7d5f4a', 5)}/>
<circle cx="${r * 0.28}" cy="${r * 0.25}" r="${r * (0.12 + rand() * 0.05)}" ${o('#7d5f4a', 5)}/>
<path d="M${-r * 0.55} ${-r * 0.55} q ${r * 0.3} ${-r * 0.25} ${r * 0.6} ${-r * 0.2}" ${line(6, '#c9a98c')}/>`;
}

function hourglass(s) {
  const w = s * 0.62, h = s;
  return `<rect x="${-w * 0.75}" y="${-h * 0.62}" width="${w * 1.5}" height="${h * 0.14}" rx="10" ${o(C.gold)}/>
<rect x="${-w * 0.75}" y="${h * 0.48}" width="${w * 1.5}" height="${h * 0.14}" rx="10" ${o(C.gold)}/>
<path d="M${-w * 0.55} ${-h * 0.48} H${w * 0.55} C ${w * 0.55} ${-h * 0.12} ${w * 0.08} ${-h * 0.08} ${w * 0.08} 0 C ${w * 0.08} ${h * 0.08} ${w * 0.55} ${h * 0.12} ${w * 0.55} ${h * 0.48} H${-w * 0.55} C ${-w * 0.55} ${h * 0.12} ${-w * 0.08} ${h * 0.08} ${-w * 0.08} 0 C ${-w * 0.08} ${-h * 0.08} ${-w * 0.55} ${-h * 0.12} ${-w * 0.55} ${-h * 0.48}Z" ${o('#e9f7ff')}/>
<path d="M${-w * 0.36} ${-h * 0.2} H${w * 0.36} C ${w * 0.2} ${-h * 0.08} ${w * 0.06} ${-h * 0.06} 0 ${-h * 0.01} C ${-w * 0.06} ${-h * 0.06} ${-w * 0.2} ${-h * 0.08} ${-w * 0.36} ${-h * 0.2}Z" ${o(C.orange, 5)}/>
<path d="M0 0 V${h * 0.3}" ${line(5, C.orange)}/>
<path d="M${-w * 0.48} ${h * 0.47} Q 0 ${h * 0.2} ${w * 0.48} ${h * 0.47}Z" ${o(C.orange, 5)}/>
<path d="M${-w * 0.5} ${-h * 0.48} V${h * 0.48} M${w * 0.5} ${-h * 0.48} V${h * 0.48}" ${line(8)}/>
<path d="M${-w * 0.5} ${-h * 0.48} V${h * 0.48} M${w * 0.5} ${-h * 0.48} V${h * 0.48}" ${line(3, C.gold)}/>`;
}

function leaf(s, fill = C.green, r = 0) {
  return g(`<path d="M0 0 C ${s * 0.3} ${-s * 0.5} ${s * 0.9} ${-s * 0.45} ${s} 0 C ${s * 0.9} ${s * 0.45} ${s * 0.3} ${s * 0.5} 0 0Z" ${o(fill, 6)}/><path d="M${s * 0.1} 0 H${s * 0.8}" ${line(4)}/>`, { r });
}

function windSwirl(x, y, s, color = '#fff', sw = 9) {
  const d = `M${x - s * 1.6} ${y} H${x + s * 0.2} C ${x + s * 0.9} ${y} ${x + s * 0.9} ${y - s * 0.9} ${x + s * 0.25} ${y - s * 0.9} C ${x - s * 0.2} ${y - s * 0.9} ${x - s * 0.2} ${y - s * 0.4} ${x + s * 0.15} ${y - s * 0.4}`;
  return `<path d="${d}" ${line(sw + 10)}/><path d="${d}" ${line(sw, color)}/>`;
}

const burst = (r, fill, n = 10, inner = 0.55, sw = 8) => star(n, r, r * inner, o(fill, sw));

export const SYMBOLS = {
  fireball: () => bg(C.navyUp) + dots('#fff', 0.1) + stars(9, 11) +
    g(flame(92, 380, [C.red, C.orange, C.flame], 5), { x: 190, y: 250, r: -32 }) +
    `<circle cx="168" cy="262" r="26" fill="#fff" opacity=".55"/>` + sparkle(90, 120, 16, C.flame) + sparkle(470, 330, 14, C.flame),

  meteor: () => bg('#ffb36b') + `<circle cx="470" cy="90" r="58" fill="#ffd08f"/>` + hills('#7a4fb0', 350) +
    g(flame(60, 300, [C.red, C.orange, C.flame], 9), { x: 250, y: 210, r: -40 }) + g(rock(62, 7), { x: 250, y: 210 }) +
    g(flame(24, 120, [C.red, C.orange, C.flame], 4, 3), { x: 455, y: 250, r: -40 }) + g(rock(24, 3), { x: 455, y: 250 }) +
    g(burst(50, C.flame, 9), { x: 160, y: 345 }) + g(burst(26, '#fff', 7), { x: 160, y: 345 }),

  coldsnap: () => bg('#d8f4ff') + dots(C.blue, 0.18) +
    windSwirl(210, 140, 70, '#fff') + windSwirl(420, 330, 60, '#fff') + windSwirl(150, 350, 40, '#fff') +
    g(snowflake(120, C.ice, 10), { x: 300, y: 205 }) + g(snowflake(32, '#fff', 5), { x: 480, y: 110 }) +
    g(snowflake(26, '#fff', 5), { x: 90, y: 230 }) + sparkle(420, 200, 14, '#fff'),

  iceblast: () => bg(C.navyUp) + dots('#fff', 0.1) + g(burst(170, '#dff6ff', 12, 0.5), { x: 288, y: 208 }) +
    [[-80, 150], [-20, 170], [45, 140], [110, 160], [170, 150], [235, 130], [300, 145]]
      .map(([a, l], i) => g(shard(l * 0.55, 34, i % 2 ? C.ice : '#c6efff'), { x: 288 + Math.cos((a - 90) * Math.PI / 180) * 75, y: 208 + Math.sin((a - 90) * Math.PI / 180) * 75, r: a })).join('') +
    g(shard(80, 50, C.ice), { x: 288, y: 212 }) + sparkle(90, 70, 14, '#fff') + sparkle(500, 340, 16, '#fff'),

  steal: () => bg('#3b2f6b') + stars(8, 21) + `<circle cx="480" cy="80" r="44" ${o(C.butter)}/><circle cx="500" cy="70" r="40" fill="#3b2f6b"/>` +
    g(miniCard(88, C.red, '#fff'), { x: 320, y: 140, r: 18 }) + g(miniCard(80, C.blue, '#fff'), { x: 250, y: 160, r: -16 }) +
    `<path d="M205 205 C 150 250 140 330 170 370 C 200 405 380 405 410 370 C 440 330 430 250 375 205Z" ${o('#c8935a', 9)}/>
<path d="M205 205 L 180 180 L 230 190 L 250 170 L 290 192 L 330 170 L 350 190 L 400 180 L 375 205Z" ${o('#b07a45', 8)}/>
<path d="M200 212 Q 290 236 380 212" ${line(20)}/><path d="M200 212 Q 290 236 380 212" ${line(9, C.gold)}/>
<path d="M370 216 q 30 20 16 50 M372 216 q 14 30 -6 54" ${line(7, C.gold)}/>
<path d="M230 300 l 40 -6 l 4 30 l -40 6Z" ${o('#b07a45', 6)}/><path d="M236 306 l 30 -4 M240 318 l 30 -4" ${line(3)}/>
<path d="M190 270 q 20 -30 40 -30" ${line(8, '#fff')} opacity=".45"/>` +
    `<path d="M450 270 q 30 -10 50 10 M455 300 q 30 -6 55 12 M110 250 q -28 -8 -50 8 M100 290 q -26 -4 -44 10" ${line(8, '#fff')} opacity=".8"/>`,

  spellstrike: () => bg('#4a2f86') + stars(6, 31, '#ffb3f0') +
    `<path d="M40 60 L 200 160 L 170 190 L 330 250 L 300 280 L 540 370" ${line(46)}/>
<path d="M40 60 L 200 160 L 170 190 L 330 250 L 300 280 L 540 370" ${line(30, C.pink)}/>
<path d="M40 60 L 200 160 L 170 190 L 330 250 L 300 280 L 540 370" ${line(10, '#fff')}/>` +
    g(burst(70, C.flame, 9), { x: 520, y: 360 }) + g(burst(36, '#fff', 7), { x: 520, y: 360 }) +
    g(burst(56, C.pink, 8), { x: 55, y: 70 }) + g(burst(26, '#fff', 6), { x: 55, y: 70 }) +
    sparkle(120, 200, 14, C.flame) + sparkle(420, 150, 14, C.flame),

  arrowrain: () => bg('#bfe8ff') + cloud(40, 80, 200) + cloud(330, 70, 220) + cloud(220, 60, 150) +
    [[80, 170], [200, 270], [320, 165], [440, 265], [540, 150]]
      .map(([x, y], i) => `<path d="M${x - 46} ${y - 100} l -24 -42" ${line(6, '#fff')} opacity=".9"/>` + g(arrow(150), { x, y, r: 60 + (i % 2) * 4 })).join('') +
    hills(C.green, 392),

  javelin: () => bg('#27305c') + cloud(40, 90, 180, '#6a76a8') + cloud(360, 70, 200, '#6a76a8') +
    g(`<path d="M-230 0 H 170" ${line(26)}/><path d="M-230 0 H 170" ${line(14, C.flame)}/>
<path d="M250 0 L 160 -34 L 180 0 L 160 34Z" ${o('#e6f6ff', 8)}/>
<path d="M-230 0 l -30 -20 M-230 0 l -30 20" ${line(8)}/>
<path d="M-190 -40 L -150 0 L -120 -30 L -80 10 L -50 -28 L -10 12 L 20 -26 L 60 10 L 90 -24 L 130 6" ${line(18)}/>
<path d="M-190 -40 L -150 0 L -120 -30 L -80 10 L -50 -28 L -10 12 L 20 -26 L 60 10 L 90 -24 L 130 6" ${line(8, C.ice)}/>`, { x: 290, y: 220, r: 24 }) +
    g(bolt(40, C.flame), { x: 90, y: 330 }) + g(bolt(32, C.flame), { x: 500, y: 120 }),

  snipe: () => bg('#c8f0d8') + dots(C.leaf, 0.15) +
    g(miniCard(150, C.navy, C.butter, 8), { x: 288, y: 210, r: -6 }) +
    `<circle cx="288" cy="210" r="150" ${line(22)}/><circle cx="288" cy="210" r="150" ${line(10, C.red)}/>
<path d="M288 40 V 120 M288 300 V 380 M118 210 H 198 M378 210 H 458" ${line(22)}/>
<path d="M288 40 V 120 M288 300 V 380 M118 210 H 198 M378 210 H 458" ${line(10, C.red)}/>` +
    g(arrow(170, { fletch: C.blue }), { x: 370, y: 150, r: 150 }) + g(burst(28, C.flame, 8, 0.5, 6), { x: 300, y: 198 }),

  barrier: () => bg('#dff1ff') + hills('#8fd18f', 360) +
    `<path d="M70 370 A 218 218 0 0 1 506 370Z" fill="#9fe3ff" opacity=".55" stroke="${C.ink}" stroke-width="9"/>` +
    hexes(288, 370, 200, 'M70 370 A 218 218 0 0 1 506 370Z') +
    `<path d="M130 260 Q 170 190 240 170" ${line(14, '#fff')} opacity=".9"/>` +
    g(flame(30, 120, [C.red, C.orange, C.flame], 3, 3), { x: 520, y: 70, r: 150 }) + g(burst(30, C.flame, 8), { x: 452, y: 118 }) +
    sparkle(150, 90, 16, C.butter) + sparkle(400, 250, 12, '#fff'),

  protection: () => bg('#cfe6ff') + g(burst(175, '#fff6c9', 16, 0.78, 0), { x: 288, y: 208 }) +
    `<path d="${shieldShape(270, 330)}" transform="translate(288 210)" ${o(C.gold, 10)}/>
<path d="${shieldShape(220, 280)}" transform="translate(288 206)" ${o(C.blue, 7)}/>
<path d="M288 80 V 335 M178 175 H 398" ${line(18, '#fff')} opacity=".35"/>` +
    g(heart(80), { x: 240, y: 205 }) + g(heart(80), { x: 336, y: 205 }) +
    sparkle(110, 90, 16, '#fff') + sparkle(470, 300, 16, '#fff'),

  voidshield: () => bg('#231a45') + stars(12, 41, '#c9b6ff', [0, 0, WIN_W, WIN_H]) +
    `<circle cx="288" cy="208" r="165" ${o(C.violet, 10)}/><circle cx="288" cy="208" r="138" ${o('#140f2b', 7)}/>` +
    [0, 1, 2, 3].map((i) => g(`<path d="M0 0 C 40 -10 80 30 70 90 C 60 130 10 140 -20 120" ${line(12, i % 2 ? C.purple : '#b89cff')}/>`, { x: 288, y: 208, r: i * 90, s: 1.2 })).join('') +
    `<circle cx="288" cy="208" r="26" ${o('#000', 6)}/>` + sparkle(110, 80, 16, '#c9b6ff') + sparkle(480, 340, 14, '#c9b6ff') + sparkle(470, 90, 10, '#fff'),

  freezecharm: () => bg('#e2f6ff') + dots(C.blue, 0.16) +
    `<path d="M200 -10 Q 288 120 376 -10" ${line(16)}/><path d="M200 -10 Q 288 120 376 -10" ${line(8, C.gold)} stroke-dasharray="14 10"/>` +
    `<polygon points="288,80 400,145 400,275 288,340 176,275 176,145" ${o(C.gold, 10)}/>` +
    `<polygon points="288,110 372,160 372,260 288,310 204,260 204,160" ${o(C.ice, 7)}/>` +
    g(snowflake(70, '#fff', 7), { x: 288, y: 210 }) +
    sparkle(120, 150, 20, '#fff') + sparkle(460, 280, 18, '#fff') + sparkle(450, 120, 12, C.ice),

  ensnare: () => bg('#d9f2c4') + hills('#8b5e3c', 350) +
    `<path d="M200 380 C 150 250 420 260 380 160 C 350 80 220 110 250 180 C 270 230 340 200 320 150" ${line(40)}/>
<path d="M200 380 C 150 250 420 260 380 160 C 350 80 220 110 250 180 C 270 230 340 200 320 150" ${line(26, C.leaf)}/>
<path d="M380 385 C 420 300 520 310 500 230" ${line(30)}/><path d="M380 385 C 420 300 520 310 500 230" ${line(18, C.leaf)}/>` +
    g(leaf(60), { x: 240, y: 300, r: 200 }) + g(leaf(56), { x: 390, y: 220, r: -20 }) + g(leaf(50), { x: 235, y: 150, r: 230 }) + g(leaf(44), { x: 500, y: 260, r: -60 }) +
    [[300, 280], [370, 120], [205, 330], [460, 300]].map(([x, y]) => `<path d="M${x} ${y} l 14 -24 l 8 28Z" ${o('#fff', 5)}/>`).join('') +
    g(burst(34, '#8b5e3c', 7, 0.5, 6), { x: 200, y: 385 }),

  mirror: () => bg('#e7dcff') + dots(C.violet, 0.14) +
    g(`<rect x="-20" y="120" width="40" height="130" rx="14" ${o(C.gold, 9)}/>
<ellipse cx="0" cy="0" rx="120" ry="150" ${o(C.gold, 10)}/><ellipse cx="0" cy="0" rx="96" ry="126" ${o('#bdf0ff', 7)}/>
<path d="M-60 -70 L 10 -110 M-70 -20 L 50 -95 M-40 60 L 70 -10" ${line(14, '#fff')} opacity=".85"/>`, { x: 250, y: 170, r: -12 }) +
    g(flame(30, 110, [C.red, C.orange, C.flame], 2, 3), { x: 470, y: 260, r: 200 }) +
    `<path d="M455 150 C 520 150 540 200 500 225" ${line(20)}/><path d="M455 150 C 520 150 540 200 500 225" ${line(9, '#fff')}/><path d="M438 132 l 30 4 l -14 26Z" ${o('#fff', 6)}/>` +
    sparkle(90, 330, 18, '#fff') + sparkle(420, 60, 14, '#fff'),

  heal: () => bg('#d5f7de') + dots(C.leaf, 0.14) + g(burst(150, '#fff9c9', 14, 0.8, 0), { x: 288, y: 208 }) +
    `<path d="M238 88 h100 v70 h70 v100 h-70 v70 h-100 v-70 h-70 v-100 h70Z" ${o(C.green, 11)}/>
<path d="M252 104 v60" ${line(12, '#fff')} opacity=".6"/>` +
    g(heart(50, C.red, 7), { x: 110, y: 120 }) + g(heart(40, C.pink, 6), { x: 470, y: 300 }) +
    sparkle(470, 100, 18, C.butter) + sparkle(110, 310, 16, C.butter) + sparkle(420, 200, 10, '#fff'),

  blessing: () => bg('#fff1b8') + g(star(18, 210, 140, `fill="#ffe27a"`), { x: 288, y: 200 }) +
    g(`<path d="M-40 -10 C -120 -90 -220 -60 -230 -20 C -190 -30 -180 0 -200 10 C -160 5 -150 30 -170 45 C -120 40 -70 40 -40 20Z" ${o('#fff')}/>`, { x: 288, y: 220 }) +
    g(`<path d="M-40 -10 C -120 -90 -220 -60 -230 -20 C -190 -30 -180 0 -200 10 C -160 5 -150 30 -170 45 C -120 40 -70 40 -40 20Z" ${o('#fff')}/>`, { x: 288, y: 220, sx: -1 }) +
    g(heart(140, C.red, 10), { x: 288, y: 215 }) + `<ellipse cx="288" cy="62" rx="70" ry="18" ${line(12, C.gold)}/>` +
    sparkle(90, 90, 18, '#fff') + sparkle(490, 330, 18, '#fff'),

  chrono: () => bg('#2d2f6e') + stars(10, 51, '#cfd7ff', [0, 0, WIN_W, WIN_H]) +
    `<path d="M150 320 A 170 170 0 1 1 426 320" ${line(26)}/><path d="M150 320 A 170 170 0 1 1 426 320" ${line(12, C.ice)}/>
<path d="M120 300 L 160 360 L 190 295Z" ${o(C.ice, 7)}/>` +
    g(hourglass(250), { x: 288, y: 212, r: -10 }) + sparkle(470, 80, 16, '#fff') + sparkle(90, 110, 12, '#fff'),

  reckless: () => bg('#5a1f2a') + g(flame(70, 210, [C.red, C.orange, C.flame], 12, 4), { x: 170, y: 330, r: -90 }) +
    g(miniCard(110, C.navy), { x: 150, y: 330, r: -14 }) + g(miniCard(110, C.navy), { x: 190, y: 340, r: 8 }) +
    g(miniCard(120, C.red, '#fff'), { x: 300, y: 170, r: 16 }) +
    `<path d="M230 260 Q 250 210 280 220" ${line(8, '#fff')} opacity=".8"/>` +
    g(`${heart(120, C.red, 9)}<path d="M-4 -60 L 14 -30 L -10 -6 L 10 30" ${line(9)}/>`, { x: 455, y: 270, r: 10 }) +
    sparkle(480, 90, 14, C.flame),

  camouflage: () => bg('#b9e5a0') + hills('#6bbf59', 380) +
    bush([[150, 300, 70], [220, 250, 80], [300, 220, 90], [385, 250, 80], [450, 300, 70], [300, 320, 90], [200, 340, 60], [400, 340, 60]], C.green) +
    bush([[250, 300, 30], [350, 295, 34], [300, 170, 26]], '#7fdc88', 0) +
    `<ellipse cx="270" cy="262" rx="26" ry="30" ${o('#fff', 7)}/><ellipse cx="330" cy="262" rx="26" ry="30" ${o('#fff', 7)}/>
<circle cx="278" cy="268" r="11" fill="${C.ink}"/><circle cx="338" cy="268" r="11" fill="${C.ink}"/>` +
    g(leaf(44, '#8fe07a'), { x: 120, y: 120, r: -30 }) + g(leaf(40, '#8fe07a'), { x: 470, y: 110, r: 200 }),

  secondwind: () => bg('#d9f1ff') + cloud(30, 110, 160) + cloud(410, 90, 150) +
    windSwirl(260, 330, 80, '#fff') + windSwirl(200, 200, 50, '#fff') + windSwirl(470, 250, 50, '#fff') +
    g(miniCard(120, C.green, '#fff'), { x: 330, y: 170, r: 14 }) +
    `<path d="M330 290 v 40 M300 300 v 30 M360 300 v 30" ${line(8, '#fff')} opacity=".8"/>` +
    g(leaf(40, C.green), { x: 120, y: 300, r: -40 }) + g(leaf(34, C.leaf), { x: 480, y: 330, r: 30 }),

  shout: () => bg('#ffc36b') + g(burst(190, '#ffe3a3', 16, 0.78, 0), { x: 300, y: 210 }) +
    g(`<path d="M-120 -40 L 60 -120 L 60 120 L -120 40Z" ${o(C.red, 10)}/><rect x="-170" y="-48" width="60" height="96" rx="16" ${o('#fff', 10)}/>
<path d="M-60 60 l -16 70 h 44 l 12 -50" ${o('#fff', 9)}/><path d="M60 -120 q 30 120 0 240" ${line(10)}/>
<path d="M-100 -22 L 40 -84" ${line(10, '#fff')} opacity=".6"/>`, { x: 230, y: 210, r: -8 }) +
    `<path d="M340 120 Q 380 210 340 300 M400 80 Q 460 210 400 340 M460 50 Q 540 210 460 370" ${line(24)}/>
<path d="M340 120 Q 380 210 340 300 M400 80 Q 460 210 400 340 M460 50 Q 540 210 460 370" ${line(12, '#fff')}/>` +
    g(bolt(34, C.flame), { x: 90, y: 80 }),

  moonfall: () => bg(C.navy) + stars(14, 61, C.butter, [0, 0, WIN_W, WIN_H]) +
    g(`<path d="M0 -150 A 150 150 0 1 0 110 102 A 120 120 0 1 1 0 -150Z" ${o(C.butter, 10)}/>
<circle cx="-60" cy="30" r="18" fill="${C.gold}"/><circle cx="-20" cy="90" r="12" fill="${C.gold}"/><circle cx="-90" cy="-50" r="10" fill="${C.gold}"/>`, { x: 250, y: 190, r: -20 }) +
    g(miniCard(70, C.red, '#fff', 6), { x: 430, y: 300, r: 30 }) + g(miniCard(56, C.blue, '#fff', 6), { x: 500, y: 200, r: -20 }) +
    `<path d="M400 230 l -20 -40 M470 140 l -14 -36" ${line(8, '#fff')} opacity=".7"/>`,

  meteorveil: () => bg('#6b2330') + `<rect x="-10" y="300" width="600" height="130" fill="#3d1520"/>` +
    [[100, 90, 22], [250, 60, 28], [420, 100, 24], [170, 210, 26], [350, 220, 30], [500, 240, 20], [60, 280, 18]]
      .map(([x, y, r], i) => g(flame(r, r * 5, [C.red, C.orange, C.flame], 20 + i, 3), { x, y, r: -55 }) + g(rock(r * 0.95, i + 2), { x, y })).join('') +
    `<path d="M-10 20 Q 60 60 30 160 Q 0 260 40 420 H -10Z M586 20 Q 516 60 546 160 Q 576 260 536 420 H 586Z" ${o('#a0283d', 9)}/>`,

  naturesgift: () => bg('#dcf5c8') + dots(C.leaf, 0.14) + hills('#8fd18f', 370) +
    `<rect x="170" y="200" width="236" height="170" rx="10" ${o(C.green, 10)}/><rect x="150" y="160" width="276" height="56" rx="10" ${o('#7fdc88', 10)}/>
<rect x="268" y="160" width="40" height="210" ${o(C.pink, 8)}/>
<path d="M288 160 C 230 90 180 120 220 160Z M288 160 C 346 90 396 120 356 160Z" ${o(C.pink, 8)}/>` +
    g(leaf(60, C.leaf), { x: 190, y: 150, r: 220 }) + g(leaf(60, C.leaf), { x: 390, y: 150, r: -40 }) +
    g(`${star(5, 34, 16, o('#fff', 6))}<circle r="12" ${o(C.flame, 5)}/>`, { x: 100, y: 300 }) +
    g(`${star(5, 28, 13, o(C.pink, 6))}<circle r="10" ${o(C.flame, 5)}/>`, { x: 480, y: 310 }) +
    sparkle(110, 90, 16, '#fff') + sparkle(470, 80, 18, '#fff'),

  revelation: () => bg('#5b3aa6') + g(star(20, 230, 150, `fill="#7a58c8"`), { x: 288, y: 208 }) +
    `<path d="M70 208 Q 288 20 506 208 Q 288 396 70 208Z" ${o('#fff', 11)}/>
<circle cx="288" cy="208" r="86" ${o(C.blue, 9)}/><circle cx="288" cy="208" r="40" fill="${C.ink}"/><circle cx="308" cy="186" r="16" fill="#fff"/>` +
    sparkle(90, 70, 18, C.butter) + sparkle(490, 340, 18, C.butter) + sparkle(480, 70, 12, '#fff'),

  // the middle stays pale: the live face writes the rules over it
  null: () => bg('#efedf7') +
    `<circle cx="288" cy="208" r="150" fill="none" stroke="#c9c3e0" stroke-width="10" stroke-dasharray="4 26" stroke-linecap="round"/>
<circle cx="288" cy="208" r="190" fill="none" stroke="#ddd8ee" stroke-width="6" stroke-dasharray="2 30" stroke-linecap="round"/>` +
    [[70, 60], [510, 80], [90, 350], [500, 350], [288, 30], [288, 390]].map(([x, y]) => `<circle cx="${x}" cy="${y}" r="9" fill="#d2cce6"/>`).join(''),

  coldwave: () => bg('#cdeeff') + stars(8, 71, '#fff', [0, 0, WIN_W, 160]) +
    `<path d="M-20 420 V 230 C 60 120 200 60 330 90 C 450 120 480 230 410 260 C 360 280 320 230 360 200 C 380 185 410 195 410 215 C 400 330 250 330 180 300 C 160 360 300 380 600 330 V 420Z" ${o(C.blue, 10)}/>
<path d="M30 250 C 100 160 200 110 320 130 C 420 150 440 220 400 240" ${line(14, '#fff')} opacity=".7"/>
<path d="M-20 380 C 120 350 300 380 600 340" ${line(10, '#fff')} opacity=".6"/>` +
    g(snowflake(40, '#fff', 6), { x: 110, y: 100 }) + g(snowflake(32, '#fff', 5), { x: 480, y: 80 }) + g(snowflake(26, '#fff', 5), { x: 500, y: 330 }),
};

// A bush: circles drawn twice, outlines first, so the clump has one outline.
function bush(circles, fill, sw = 9) {
  return circles.map(([x, y, r]) => `<circle cx="${x}" cy="${y}" r="${r}" fill="${fill}" stroke="${C.ink}" stroke-width="${sw * 2}"/>`).join('') +
    circles.map(([x, y, r]) => `<circle cx="${x}" cy="${y}" r="${r}" fill="${fill}"/>`).join('');
}

function hexes(cx, cy, r, clipD) {
  let s = '';
  const R = 34, h = R * Math.sqrt(3);
  for (let row = -7; row <= 1; row++)
    for (let col = -4; col <= 4; col++) {
      const x = cx + col * R * 1.5, y = cy + row * h + (col % 2 ? h / 2 : 0);
      const pts = Array.from({ length: 6 }, (_, i) => `${(x + Math.cos(i * Math.PI / 3) * R * 0.92).toFixed(1)},${(y + Math.sin(i * Math.PI / 3) * R * 0.92).toFixed(1)}`).join(' ');
      s += `<polygon points="${pts}" fill="none" stroke="#fff" stroke-width="4" opacity=".7"/>`;
    }
  return `<clipPath id="hexclip"><path d="${clipD}"/></clipPath><g clip-path="url(#hexclip)">${s}</g>`;
}
