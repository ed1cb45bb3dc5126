// The awards' art: each award's icon shape and fill, and the comic star
// behind it. Apart from the results, which draw the awards, because the
// friends list shows the flame for its streaks on the title's pages.

const INK = '#10160c';

function starPath(points, outer, inner) {
  const pts = [];
  for (let i = 0; i < points * 2; i++) {
    const r = i % 2 ? inner : outer;
    const a = (Math.PI * i) / points - Math.PI / 2;
    pts.push(`${(r * Math.cos(a)).toFixed(1)} ${(r * Math.sin(a)).toFixed(1)}`);
  }
  return `M${pts.join(' L')} Z`;
}

// Each shape in a 48-unit square centred on 0.
const SHAPES = {
  flame: 'M0 -23 C9 -13 18 -5 16 8 C14 18 7 23 0 23 C-7 23 -15 18 -16 8 C-17 -2 -10 -7 -8 -15 C-4 -9 -2 -8 0 -23 Z',
  shield: 'M0 -22 L18 -15 V0 C18 12 9 19 0 23 C-9 19 -18 12 -18 0 V-15 Z',
  bag: 'M-7 -22 H7 L3 -13 C14 -8 20 4 18 12 C16 20 8 23 0 23 C-8 23 -16 20 -18 12 C-20 4 -14 -8 -3 -13 Z',
  heart: 'M0 21 C-10 13 -22 5 -22 -6 C-22 -14 -16 -20 -9 -20 C-5 -20 -2 -18 0 -14 C2 -18 5 -20 9 -20 C16 -20 22 -14 22 -6 C22 5 10 13 0 21 Z',
  cross: 'M-7 -21 H7 V-7 H21 V7 H7 V21 H-7 V7 H-21 V-7 H-7 Z',
  star: starPath(5, 24, 10),
  hourglass: 'M-15 -22 H15 V-17 C15 -8 5 -3 3 0 C5 3 15 8 15 17 V22 H-15 V17 C-15 8 -5 3 -3 0 C-5 -3 -15 -8 -15 -17 Z',
};

/** Award id → icon shape and fill. */
export const AWARD_ART = {
  damage: { shape: 'flame', fill: '#ffb02e' },
  wall: { shape: 'shield', fill: '#6fb7ff' },
  thief: { shape: 'bag', fill: '#f0c050' },
  survivor: { shape: 'heart', fill: '#ff7a6b' },
  healer: { shape: 'cross', fill: '#8fd8ff' },
  frozen: { shape: 'star', fill: '#bfefff' },
  firstOut: { shape: 'hourglass', fill: '#8a8b92' },
};

/** The eight-pointed comic impact star behind an award, in a 116-unit square. */
export const AWARD_STAR = starPath(8, 56, 36);

/** An award's icon: its shape in its fill, outlined for any background. */
export function iconSvg(shape, fill, cls = '') {
  const d = SHAPES[shape];
  return (
    `<svg${cls ? ` class="${cls}"` : ''} viewBox="-24 -24 48 48" aria-hidden="true">` +
    `<path d="${d}" fill="none" stroke="#fff" stroke-width="7" stroke-linejoin="round"/>` +
    `<path d="${d}" fill="${fill}" stroke="${INK}" stroke-width="2.6" stroke-linejoin="round"/></svg>`
  );
}

/** The flame of the damage award, for the friend streaks. */
export const FIRE_ICON = iconSvg('flame', '#ffb02e', 'streak-icon');

/** An achievement's badge picture. */
export const achPic = (id) => `/ui/badges/${encodeURIComponent(id)}.webp`;
