// The effects library as the client imports it. Until the effects are built,
// only the shared settings and the box measure exist; callers draw nothing.

export const settings = { shake: true, back: null, pace: 1, lite: false, trail: false, zoom: 1 };

export function box(el) {
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height };
}
