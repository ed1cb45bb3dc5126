// The two picture card backs: a grass field and the ocean.
import { C, o, line, g, cloud, sparkle } from './kit.js';

export function backScene(kind, w, h) {
  const k = w / 700;
  if (kind === 'grass') {
    let blades = '';
    for (let i = 0; i < 26; i++) {
      const x = (i * 29 * k) % w, y = h * (0.62 + (i % 5) * 0.07);
      blades += `<path d="M${x} ${y} q ${6 * k} ${-30 * k} ${16 * k} ${-44 * k} q ${-2 * k} ${24 * k} ${4 * k} ${44 * k}" ${o(C.leaf, 4 * k)}/>`;
    }
    return `<rect width="${w}" height="${h}" fill="#bfe8ff"/>
${g(cloud(0, 0, 240, '#fff', 8), { x: 90 * k, y: 250 * k, s: k })}${g(cloud(0, 0, 200, '#fff', 8), { x: 400 * k, y: 180 * k, s: k })}
<circle cx="${560 * k}" cy="${170 * k}" r="${60 * k}" ${o(C.flame, 8 * k)}/>
<path d="M0 ${h * 0.55} Q ${w * 0.3} ${h * 0.48} ${w * 0.6} ${h * 0.56} T ${w} ${h * 0.52} V ${h} H 0Z" ${o('#8fe07a', 8 * k)}/>
<path d="M0 ${h * 0.68} Q ${w * 0.4} ${h * 0.6} ${w} ${h * 0.7} V ${h} H 0Z" ${o(C.green, 8 * k)}/>${blades}
${[[150, 0.75], [520, 0.82], [330, 0.9]].map(([x, f]) => g(`<circle r="14" ${o('#fff', 4)}/><circle r="6" fill="${C.flame}"/>`, { x: x * k, y: h * f, s: k })).join('')}`;
  }
  // ocean
  let waves = '';
  for (let row = 0; row < 7; row++) {
    const y = h * (0.45 + row * 0.085);
    waves += `<path d="M-20 ${y} ${Array.from({ length: 8 }, (_, i) => `q ${50 * k} ${-36 * k} ${100 * k} 0`).join(' ')} V ${h + 20} H -20Z" ${o(row % 2 ? C.blue : '#2f7fd6', 7 * k)}/>
<path d="M${(row % 2) * 50 * k} ${y - 4 * k} ${Array.from({ length: 8 }, () => `m ${20 * k} ${-10 * k} q ${20 * k} ${-10 * k} ${40 * k} 0 m ${40 * k} ${10 * k}`).join(' ')}" ${line(5 * k, '#fff')} opacity=".7"/>`;
  }
  return `<rect width="${w}" height="${h}" fill="#9fe3ff"/>
<circle cx="${160 * k}" cy="${200 * k}" r="${70 * k}" ${o(C.flame, 8 * k)}/>
${g(cloud(0, 0, 220, '#fff', 8), { x: 360 * k, y: 220 * k, s: k })}${sparkle(560 * k, 120 * k, 22 * k, '#fff', 5 * k)}${waves}`;
}
