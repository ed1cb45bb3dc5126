// `make media`: regenerates every font, picture and sound of the web root.
// Pass step names (fonts, pictures, sounds) to run only some of them.
import { buildFonts } from './fonts.js';
import { buildPictures } from './pictures.js';
import { buildSounds } from './sounds.js';

const STEPS = {
  fonts: async () => console.log(`fonts: ${buildFonts()} files`),
  sounds: async () => console.log('sounds:', buildSounds()),
  pictures: async () => console.log(`pictures: ${await buildPictures()} web pictures and the icons`),
};

const wanted = process.argv.slice(2);
for (const [name, run] of Object.entries(STEPS))
  if (!wanted.length || wanted.includes(name)) await run();
