// The effects library as the client imports it (`FX`): the whole runtime and
// every first-look effect re-exported unchanged, with the switched families
// replaced by their second looks. A family goes back to its first look by
// setting its switch to false; the choice is made when this module loads.
import * as First from './fx.js';
import * as Second from './fx-new.js';

export * from './fx.js';

/** One switch per family: true plays the second look. */
export const NEW = Object.freeze({ fire: true, ice: true, bolt: true, shot: true, guard: true, light: true, form: true, moon: true, land: true });

export const meteor = NEW.fire ? Second.meteor : First.meteor;
export const ricochet = NEW.fire ? Second.ricochet : First.ricochet;
export const ice = NEW.ice ? Second.ice : First.ice;
export const beam = NEW.bolt ? Second.beam : First.beam;
export const shout = NEW.bolt ? Second.shout : First.shout;
export const bullet = NEW.shot ? Second.bullet : First.bullet;
export const steal = NEW.shot ? Second.steal : First.steal;
export const arrowRain = NEW.shot ? Second.arrowRain : First.arrowRain;
export const barrier = NEW.guard ? Second.barrier : First.barrier;
export const shield = NEW.guard ? Second.shield : First.shield;
export const heal = NEW.light ? Second.heal : First.heal;
export const form = NEW.form ? Second.form : First.form;
export const slam = NEW.land ? Second.slam : First.slam;
export const landSmoke = Second.landSmoke;

/** Moonfall's crescent; with its family off it draws nothing and resolves at once. */
export const moonDrop = NEW.moon ? Second.moonDrop : () => Promise.resolve();
