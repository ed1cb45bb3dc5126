// The one sound set of the page, following the mute switch and the volume.
import { makeSfx } from '../sfx.js';
import { S } from './core.js';

export const sfx = makeSfx(
  () => S.muted || S.sfxVol === 0,
  () => S.sfxVol / 100,
);
