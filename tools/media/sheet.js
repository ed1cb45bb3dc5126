// Renders a contact sheet of the shipped pictures (card faces, buttons,
// icons and more) to a PNG, for a person to look over: node sheet.js OUT.png
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PUBLIC, ROOT } from './paths.js';
import { openRenderer } from './render.js';

const uri = (file) => `data:image/${file.endsWith('.png') ? 'png' : 'webp'};base64,${readFileSync(file).toString('base64')}`;
const files = (dir, ext = '.webp') => readdirSync(join(PUBLIC, dir)).filter((f) => f.endsWith(ext)).sort().map((f) => join(PUBLIC, dir, f));
const row = (title, list, h) => `<h3>${title}</h3><div class="row">${list.map((f) => `<img src="${uri(f)}" style="height:${h}px" title="${f}">`).join('')}</div>`;

const WIDTH = 1800;
const html = `<style>body{background:repeating-conic-gradient(#8a8f9e 0 25%,#a4a9b6 0 50%) 0 0/24px 24px;font:600 18px Kanit;color:#fff;padding:8px}
h3{margin:6px 0 4px;text-shadow:0 1px 2px #000}.row{display:flex;flex-wrap:wrap;gap:6px;align-items:flex-end}</style>
${row('cards (printed faces)', files('cards'), 200)}
${row('card art (text-free)', files('cards/art').slice(0, 14), 190)}
${row('buttons and tears', files('ui').filter((f) => !f.includes('main_bg')), 60)}
${row('icons, shop tabs', files('ui/icons'), 64)}
${row('badges, doodles, currency, emotes', [...files('ui/badges'), ...files('ui/doodles'), ...files('currency'), ...files('emotes')], 80)}
${row('cosmetics', files('cosmetics'), 130)}
${row('page and desktop icons', [...files('icons', '.png'), ...readdirSync(join(ROOT, 'desktop/shell/icons')).filter((f) => f.endsWith('.png')).map((f) => join(ROOT, 'desktop/shell/icons', f))], 96)}`;

const out = process.argv[2] || '/tmp/sheet.png';
const r = await openRenderer(1);
writeFileSync(out, await r.png(html, WIDTH, 2350));
await r.close();
console.log(out);
