import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '../..');
export const PUBLIC = join(ROOT, 'public');

let tmp = null;

/** One scratch folder per run, made on first use and removed at exit. */
export function scratch() {
  if (!tmp) {
    tmp = mkdtempSync(join(tmpdir(), 'tw-media-'));
    process.on('exit', () => rmSync(tmp, { recursive: true, force: true }));
  }
  return tmp;
}
