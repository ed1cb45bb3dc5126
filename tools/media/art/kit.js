// Shared drawing kit: the palette, the ink outline and small SVG helpers.
export const C = {
  navy: '#202e56', navyDeep: '#18223f', navyUp: '#2a3a6c', ink: '#10160c', white: '#f9f9f9',
  butter: '#efe999', red: '#e8503c', green: '#5fcf6a', ice: '#9fe3ff', blue: '#4aa3ff',
  edge: '#5a6db2', edgeSoft: '#384c88', gold: '#e9c46a', yellow: '#FDE047',
  orange: '#ff9a3c', flame: '#ffd24a', purple: '#9b6cf0', violet: '#6c47c9', pink: '#ff8fb8',
  brown: '#9a6a3f', leaf: '#3fa34d', sky: '#bfe8ff', stone: '#8a8fa3', grey: '#c9ccd6', skin: '#ffd9a8',
};

export const INK = C.ink;

/** Fill plus the ink outline, as SVG attributes. */
export const o = (fill, w = 8) =>
  `fill="${fill}" stroke="${INK}" stroke-width="${w}" stroke-linejoin="round" stroke-linecap="round"`;
/** An ink line with no fill. */
export const line = (w = 8, color = INK) =>
  `fill="none" stroke="${color}" stroke-width="${w}" stroke-linejoin="round" stroke-linecap="round"`;

export const svg = (w, h, body, { vw = w, vh = h, defs = '' } = {}) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${vw} ${vh}"><defs>${defs}</defs>${body}</svg>`;

/**
 * A group moved, turned and scaled (numbers, or numbers already written out).
 * @param {string} body
 * @param {{ x?: number | string, y?: number | string, s?: number | string, sx?: number | string, r?: number | string, extra?: string }} [at]
 */
export const g = (body, { x = 0, y = 0, s = 1, sx = s, r = 0, extra = '' } = {}) =>
  `<g transform="translate(${x} ${y}) rotate(${r}) scale(${sx} ${s})" ${extra}>${body}</g>`;

/** Points of a star (or a burst) around 0,0. */
export function starPts(n, outer, inner, rot = -90) {
  const pts = [];
  for (let i = 0; i < n * 2; i++) {
    const a = ((rot + (i * 180) / n) * Math.PI) / 180;
    const r = i % 2 ? inner : outer;
    pts.push(`${(Math.cos(a) * r).toFixed(1)},${(Math.sin(a) * r).toFixed(1)}`);
  }
  return pts.join(' ');
}
export const star = (n, outer, inner, attrs, rot) => `<polygon points="${starPts(n, outer, inner, rot)}" ${attrs}/>`;

/** A four-pointed sparkle centred on x,y. */
export const sparkle = (x, y, r, fill = C.white, w = 5) =>
  `<path d="M${x} ${y - r} Q${x + r * 0.18} ${y - r * 0.18} ${x + r} ${y} Q${x + r * 0.18} ${y + r * 0.18} ${x} ${y + r} Q${x - r * 0.18} ${y + r * 0.18} ${x - r} ${y} Q${x - r * 0.18} ${y - r * 0.18} ${x} ${y - r}Z" ${o(fill, w)}/>`;

/** A seeded random source, so every run draws the same pictures. */
export function rng(seed = 1) {
  let s = seed >>> 0 || 1;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 4294967296);
}

/**
 * The sticker look: a white band and an outer ink line around the whole
 * silhouette, made by stacking offset copies of its alpha (round, unlike a
 * morphology dilate).
 */
export function stickerFilter(id, band = 8, edge = 4, steps = 24) {
  const ring = (r, name) => {
    const parts = [];
    for (let i = 0; i < steps; i++) {
      const a = (i / steps) * Math.PI * 2;
      parts.push(`<feOffset in="SourceAlpha" dx="${(Math.cos(a) * r).toFixed(2)}" dy="${(Math.sin(a) * r).toFixed(2)}" result="${name}${i}"/>`);
    }
    return parts.join('') + `<feMerge result="${name}">${Array.from({ length: steps }, (_, i) => `<feMergeNode in="${name}${i}"/>`).join('')}<feMergeNode in="SourceAlpha"/></feMerge>`;
  };
  return `<filter id="${id}" x="-20%" y="-20%" width="140%" height="140%" color-interpolation-filters="sRGB">
${ring(band, 'w')}${ring(band + edge, 'k')}
<feFlood flood-color="#ffffff" result="fw"/><feComposite in="fw" in2="w" operator="in" result="white"/>
<feFlood flood-color="${INK}" result="fk"/><feComposite in="fk" in2="k" operator="in" result="inkring"/>
<feMerge><feMergeNode in="inkring"/><feMergeNode in="white"/><feMergeNode in="SourceGraphic"/></feMerge></filter>`;
}

/** A flat shine: a light crescent along an element's upper left. */
export const shine = (d, op = 0.35) => `<path d="${d}" fill="#fff" opacity="${op}"/>`;

/** A closed smooth path through points (quadratic curves through midpoints). */
export function smooth(pts, closed = true) {
  const n = pts.length;
  const mid = (a, b) => [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
  const f = (p) => `${p[0].toFixed(1)} ${p[1].toFixed(1)}`;
  if (!closed) {
    let d = `M${f(pts[0])}`;
    for (let i = 1; i < n - 1; i++) d += ` Q${f(pts[i])} ${f(mid(pts[i], pts[i + 1]))}`;
    return `${d} L${f(pts[n - 1])}`;
  }
  let d = `M${f(mid(pts[n - 1], pts[0]))}`;
  for (let i = 0; i < n; i++) d += ` Q${f(pts[i])} ${f(mid(pts[i], pts[(i + 1) % n]))}`;
  return `${d}Z`;
}

/** A blob: a wobbly circle, for clouds, bushes and puffs. */
export function blob(cx, cy, r, n = 9, wob = 0.18, seed = 3) {
  const rand = rng(seed);
  const pts = [];
  for (let i = 0; i < n; i++) {
    const a = (i / n) * Math.PI * 2;
    const rr = r * (1 + (i % 2 ? wob : -wob * 0.3) * (0.6 + rand() * 0.8));
    pts.push([cx + Math.cos(a) * rr, cy + Math.sin(a) * rr]);
  }
  return smooth(pts);
}

/** A cloud: puffs along a flat bottom. */
export function cloud(x, y, w, fill = '#fff', sw = 7) {
  const h = w * 0.42;
  const d = `M${x} ${y} h${w} a${h * 0.5} ${h * 0.5} 0 0 0 ${-h * 0.35} ${-h * 0.6} a${h * 0.55} ${h * 0.55} 0 0 0 ${-w * 0.32} ${-h * 0.5} a${h * 0.5} ${h * 0.5} 0 0 0 ${-w * 0.38} ${h * 0.25} a${h * 0.42} ${h * 0.42} 0 0 0 ${-(w - h * 0.35 - w * 0.7)} ${h * 0.85}Z`;
  return `<path d="${d}" ${o(fill, sw)}/>`;
}

/** A flame or a comet: a round head at 0,0 with a tongued tail towards +x. */
export function flame(r, len, colors, seed = 5, tongues = 5) {
  const rand = rng(seed);
  const layer = (k, fill) => {
    const rr = r * k, ll = len * (0.55 + 0.45 * k);
    const top = [], bot = [];
    for (let i = 1; i <= tongues; i++) {
      const t = i / (tongues + 1);
      const spread = rr * Math.pow(1 - t, 0.7);
      const out = 1 + 0.35 * (0.5 + rand() * 0.5);
      top.push([t * ll, -spread * out], [(t + 0.5 / (tongues + 1)) * ll, -spread * 0.55]);
      bot.push([t * ll, spread * out], [(t + 0.5 / (tongues + 1)) * ll, spread * 0.55]);
    }
    // head arc from the bottom round the front to the top, then the tail back
    const head = [];
    for (let i = 0; i <= 10; i++) {
      const a = Math.PI / 2 + (i / 10) * Math.PI;
      head.push([Math.cos(a) * rr, Math.sin(a) * rr]);
    }
    const ring = [...head, ...top, [ll, 0], ...bot.reverse()];
    return `<path d="${smooth(ring)}" ${o(fill, k === 1 ? 8 : 0)}/>`;
  };
  return layer(1, colors[0]) + layer(0.72, colors[1]) + layer(0.42, colors[2]);
}

/** A dot grain layer of one colour. */
export function dotLayer(w, h, color, op = 0.14, step = 22, r = 3) {
  const id = `dots${color.replace('#', '')}${step}`;
  return `<pattern id="${id}" width="${step}" height="${step}" patternUnits="userSpaceOnUse"><circle cx="${step / 2}" cy="${step / 2}" r="${r}" fill="${color}"/></pattern><rect x="-10" y="-10" width="${w + 20}" height="${h + 20}" fill="url(#${id})" opacity="${op}"/>`;
}
