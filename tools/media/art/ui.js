// Interface art: the page background, drawn buttons, the tear, the Back
// arrow, the crystals, the logo and the application icon.
import { C, o, line, svg, g, star, sparkle, stickerFilter, rng, dotLayer } from './kit.js';
import { crystalGem } from './faces.js';
import { miniCard } from './symbols.js';

export const BUTTON = {
  blue: { fill: '#3f66d0', light: '#8fb0ff', shade: '#2c4ca6' },
  yellow: { fill: C.butter, light: '#fffbe0', shade: '#cfc55f' },
  red: { fill: C.red, light: '#ffa696', shade: '#b8392a' },
  grey: { fill: '#c4c8d4', light: '#eceef3', shade: '#a3a8b7' },
};

/**
 * A drawn button, 400 by 120, used as a 9-slice of 16 px: the white margin,
 * the ink outline and the corners all sit inside the outer 16 px.
 */
export function button(colour, down = false) {
  const c = BUTTON[colour];
  const W = 400, H = 120;
  // flat fills: a darker lip along the bottom and one drawn shine line; pressed,
  // the lip is gone and a shadow sits along the top instead
  const body = down
    ? `<rect x="10" y="10" width="${W - 20}" height="${H - 20}" rx="6" fill="${c.fill}"/>
<rect x="10" y="10" width="${W - 20}" height="16" fill="${c.shade}"/>
<path d="M10 26 H ${W - 10}" stroke="${C.ink}" stroke-opacity=".25" stroke-width="3"/>`
    : `<rect x="10" y="10" width="${W - 20}" height="${H - 20}" rx="6" fill="${c.fill}"/>
<rect x="10" y="${H - 28}" width="${W - 20}" height="18" fill="${c.shade}"/>
<path d="M10 ${H - 28} H ${W - 10}" stroke="${C.ink}" stroke-opacity=".2" stroke-width="3"/>
<path d="M28 27 H ${W - 90}" stroke="${c.light}" stroke-width="7" stroke-linecap="round"/>`;
  return svg(W, H, `<rect width="${W}" height="${H}" fill="#fff"/>${body}
<rect x="7" y="7" width="${W - 14}" height="${H - 14}" rx="8" fill="none" stroke="${C.ink}" stroke-width="6"/>`);
}

/** The tear laid over a pressed button: a rip that opens in two steps. */
export function tear(step) {
  const big = step === 2;
  const rip = big
    ? 'M60 8 L 50 30 L 66 44 L 46 62 L 62 78 L 48 96 L 58 112'
    : 'M60 30 L 52 46 L 64 58 L 50 72 L 60 88';
  const flaps = big
    ? `<path d="M50 30 L 30 22 L 40 44 Z M66 44 L 88 40 L 78 60 Z M46 62 L 24 70 L 40 80 Z M62 78 L 86 86 L 66 96Z" ${o('#fff', 5)}/>`
    : `<path d="M52 46 L 38 42 L 44 58 Z M64 58 L 80 56 L 70 70Z" ${o('#fff', 5)}/>`;
  const sparks = big ? sparkle(24, 28, 10, '#fff', 4) + sparkle(96, 100, 9, '#fff', 4) : sparkle(86, 30, 8, '#fff', 4);
  return svg(120, 120, `${flaps}<path d="${rip}" ${line(big ? 14 : 11)}/><path d="${rip}" ${line(big ? 5 : 4, '#fff')}/>${sparks}`);
}

/** The Back button's hand-drawn arrow, 96 by 112. */
export function backArrow() {
  return svg(96, 112, g(`<path d="M-36 0 L 2 -40 L 4 -18 C 30 -20 42 -4 40 20 C 38 34 30 42 22 46 C 28 30 22 16 4 16 L 2 38Z" ${o('#fff', 7)}/>`, { x: 50, y: 56, r: -4 })
    .replace('<g ', '<g filter="url(#st)" '), { defs: stickerFilter('st', 3, 3) });
}

/** The page background, 1920 by 1080: the navy table with faint doodles. */
export function mainBackground() {
  const W = 1920, H = 1080;
  const rand = rng(42);
  let doodles = '';
  for (let i = 0; i < 64; i++) {
    const x = rand() * W, y = rand() * H, r = rand() * 360, kind = i % 4, s = 0.6 + rand() * 0.9;
    const body = kind === 0 ? star(4, 28, 8, 'fill="none" stroke-width="4" stroke-linejoin="round"')
      : kind === 1 ? star(5, 26, 11, 'fill="none" stroke-width="4" stroke-linejoin="round"')
        : kind === 2 ? `<rect x="-22" y="-32" width="44" height="64" rx="7" fill="none" stroke-width="4"/>`
          : `<circle r="9" fill="none" stroke-width="4"/>`;
    doodles += g(body, { x: x.toFixed(0), y: y.toFixed(0), r: r.toFixed(0), s: s.toFixed(2) });
  }
  return svg(W, H, `
<rect width="${W}" height="${H}" fill="url(#glow)"/>
<path d="M0 ${H * 0.78} C ${W * 0.2} ${H * 0.7} ${W * 0.35} ${H * 0.86} ${W * 0.55} ${H * 0.8} S ${W * 0.85} ${H * 0.7} ${W} ${H * 0.76} V ${H} H 0Z" fill="${C.navyDeep}" opacity=".55"/>
<path d="M0 ${H * 0.16} C ${W * 0.25} ${H * 0.26} ${W * 0.5} ${H * 0.06} ${W * 0.75} ${H * 0.14} S ${W} ${H * 0.1} ${W} ${H * 0.1} V 0 H 0Z" fill="${C.navyDeep}" opacity=".35"/>
<g stroke="#3d4f8c" opacity=".55">${doodles}</g>`, {
    defs: `<radialGradient id="glow" cx="50%" cy="40%" r="75%"><stop offset="0" stop-color="#27376a"/><stop offset=".5" stop-color="${C.navy}"/><stop offset="1" stop-color="${C.navyDeep}"/></radialGradient>`,
  });
}

export const crystal = () => svg(96, 96, g(crystalGem(0.62), { x: 48, y: 48 }).replace('<g ', '<g filter="url(#st)" '), { defs: stickerFilter('st', 3, 2) });

export function crystals() {
  /** @type {Array<[number, number, number, number, string]>} */
  const gems = [[-30, 30, 0.5, -18, '#b9a4ff'], [32, 34, 0.52, 16, C.ice], [0, -8, 0.72, 0, C.ice], [-6, 58, 0.42, 6, '#ffb3e0']];
  const body = gems.map(([x, y, s, r, fill]) => g(crystalGem(1).replace(C.ice, fill), { x, y, s, r })).join('') +
    sparkle(-44, -40, 12, '#fff', 4) + sparkle(46, -22, 10, '#fff', 4);
  return svg(128, 160, g(body, { x: 64, y: 70 }).replace('<g ', '<g filter="url(#st)" '), { defs: stickerFilter('st', 3, 2) });
}

/** The logo: the product name as a drawn wordmark, 554 by 412. */
export function logo() {
  const word = (text, y, size, r, fill) => `<text x="277" y="${y}" text-anchor="middle" transform="rotate(${r} 277 ${y})"
font-family="Kanit" font-weight="700" font-size="${size}" letter-spacing="4" fill="${fill}" stroke="${C.ink}" stroke-width="16" stroke-linejoin="round" paint-order="stroke">${text}</text>`;
  const body = `${g(miniCard(92, C.red, '#fff', 8), { x: 92, y: 100, r: -16 })}${g(miniCard(92, C.navy, C.butter, 8), { x: 462, y: 104, r: 14 })}
${word('TARN', 196, 176, -4, C.butter)}${word('WICK', 360, 176, 3, '#fff')}
<path d="M150 214 Q 277 236 404 206" ${line(12)}/><path d="M150 214 Q 277 236 404 206" ${line(5, C.red)}/>
${sparkle(480, 250, 18, C.butter, 5)}${sparkle(70, 300, 14, C.ice, 5)}`;
  // scaled in a little so the sticker band never touches the picture's edge
  return svg(554, 412, `<g filter="url(#st)"><g transform="translate(277 212) scale(0.9) translate(-277 -206)">${body}</g></g>`, { defs: stickerFilter('st', 8, 5, 32) });
}

/**
 * The application icon: a card with a fireball on the navy table. `bleed`
 * fills the whole square (maskable and home-screen icons); `safe` keeps the
 * drawing inside the central circle a maskable icon must respect.
 */
export function appIcon(size, { bleed = false, safe = false } = {}) {
  const s = size / 512;
  const scale = safe ? 0.78 : 1;
  const plate = bleed ? `<rect width="512" height="512" fill="${C.navy}"/>`
    : `<rect x="16" y="16" width="480" height="480" rx="104" ${o(C.navy, 14)}/>`;
  const art = `<circle cx="256" cy="256" r="190" fill="${C.navyUp}"/>
${g(miniCard(200, C.red, '#fff', 14), { x: 230, y: 270, r: -12 })}
${g(`<path d="M0 -70 C 60 -20 70 40 30 80 C 40 40 10 20 0 0 C -10 30 -40 40 -30 80 C -80 40 -50 -20 0 -70Z" ${o(C.orange, 12)}/>
<path d="M0 -10 C 20 20 24 50 8 74 C -10 60 -22 30 0 -10Z" fill="${C.flame}"/>`, { x: 330, y: 200, s: 1.4, r: 12 })}
${sparkle(130, 130, 34, C.butter, 10)}`;
  return svg(size, size, `<g transform="scale(${s})">${plate}<g transform="translate(256 256) scale(${scale}) translate(-256 -256)">${art}</g></g>`);
}

export { dotLayer };
