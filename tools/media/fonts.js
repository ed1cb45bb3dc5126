// Copies the 16 web-font files the game uses out of the @fontsource packages
// into public/fonts/, writes public/fonts.css, and keeps each family's licence
// beside this script (licences never ship in the web root).
import { copyFileSync, mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT } from './paths.js';

export const FAMILIES = {
  Kanit: { weights: [400, 500, 600, 700], subsets: ['thai', 'latin'] },
  Prompt: { weights: [500, 600, 700], subsets: ['thai', 'latin'] },
  Oswald: { weights: [500, 600], subsets: ['latin'] },
};

export const RANGES = {
  thai: 'U+02D7,U+0303,U+0331,U+0E01-0E5B,U+200C-200D,U+25CC',
  latin: 'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD',
};

export const fontFile = (family, subset, weight) =>
  `${family.toLowerCase()}-${subset}-${weight}-normal.woff2`;

/** Every face in declaration order: per family, per weight, Thai before Latin. */
export function faces() {
  const out = [];
  for (const [family, { weights, subsets }] of Object.entries(FAMILIES))
    for (const weight of weights)
      for (const subset of subsets) out.push({ family, subset, weight, file: fontFile(family, subset, weight) });
  return out;
}

export function fontsCss() {
  return faces().map(({ family, subset, weight, file }) => `/* ${file.replace('.woff2', '')} */
@font-face {
  font-family: '${family}';
  font-style: normal;
  font-display: swap;
  font-weight: ${weight};
  src: url(fonts/${file}) format('woff2');
  unicode-range: ${RANGES[subset]};
}
`).join('\n');
}

/**
 * Copies the fonts into `root`'s `public/` and their licences beside this
 * script there (the repository's by default); the packages are always read
 * from the repository's node_modules.
 * @param {{ root?: string }} [where]
 */
export function buildFonts({ root = ROOT } = {}) {
  const dir = join(root, 'public', 'fonts');
  mkdirSync(dir, { recursive: true });
  const keep = new Set(faces().map((f) => f.file));
  for (const f of readdirSync(dir)) if (!keep.has(f)) rmSync(join(dir, f), { recursive: true, force: true });
  for (const { family, file } of faces()) {
    const pkg = join(ROOT, 'node_modules/@fontsource', family.toLowerCase());
    copyFileSync(join(pkg, 'files', file), join(dir, file));
  }
  writeFileSync(join(root, 'public', 'fonts.css'), fontsCss());
  const lic = join(root, 'tools/media/licenses');
  mkdirSync(lic, { recursive: true });
  for (const family of Object.keys(FAMILIES))
    copyFileSync(join(ROOT, 'node_modules/@fontsource', family.toLowerCase(), 'LICENSE'), join(lic, `${family}-OFL.txt`));
  return readdirSync(dir).length;
}

if (import.meta.url === `file://${process.argv[1]}`) console.log(`fonts: ${buildFonts()} files`);
