// The effects' shared settings and the three effect levels, apart from the
// effects themselves: the page reads and writes them from its first frame,
// while the effects load with the first room.

/**
 * Shared, mutable: the client writes it, every effect reads it when a step starts.
 * `look` is absent on purpose (read as 'B' by the second looks).
 */
export const settings = { shake: true, back: null, pace: 1, lite: false, trail: false, zoom: 1 };

/** The potato level plays everything a quarter faster. */
export const POTATO_PACE = 1.25;

/**
 * The three effect levels: whether batches play, what the runtime trims, and
 * the html classes. `shake: null` means the player's "Camera shake" setting.
 */
export const LEVELS = {
  off: { played: false, lite: false, shake: false, classes: ['calm', 'no-shake'] },
  potato: { played: true, lite: true, shake: false, classes: ['potato', 'no-shake'] },
  performance: { played: true, lite: false, shake: null, classes: [] },
};

/**
 * What a level and the shake setting mean, without applying them: whether
 * batches play, what the runtime trims and shakes, and the html classes.
 */
export function levelLook(level, shakeOn = true) {
  const row = Object.hasOwn(LEVELS, level) ? LEVELS[level] : LEVELS.performance;
  const shake = row.shake === null ? !!shakeOn : row.shake;
  const classes = shake ? [...row.classes] : [...new Set([...row.classes, 'no-shake'])];
  return { played: row.played, lite: row.lite, shake, classes };
}

/**
 * Applies a level to `settings` and returns what the page does with it
 * (whether batches play, and the html classes).
 */
export function applyLevel(level, shakeOn = true) {
  const look = levelLook(level, shakeOn);
  settings.lite = look.lite;
  settings.shake = look.shake;
  return { played: look.played, classes: look.classes };
}
