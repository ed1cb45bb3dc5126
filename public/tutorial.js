// The tutorial game. Until it is built there are no steps and no guide texts.

export const STEPS = [];
export const TUT = { en: {}, th: {} };

export function startTutorial() {
  return null;
}
