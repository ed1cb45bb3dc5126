// CPU time of the browsers a bench started, read from /proc: unlike wall
// time, a loaded machine does not inflate it.
import { readFileSync, readdirSync } from 'node:fs';

const TICK_MS = 10; // USER_HZ is 100 on Linux

/**
 * CPU ms of every live process below this one but the stand-in (a node), with
 * what they reaped (utime, stime, cutime, cstime).
 */
export function treeCpuMs() {
  const kids = new Map();
  const cpu = new Map();
  const node = new Set();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${d}/stat`, 'utf8');
    } catch {
      continue; // gone meanwhile
    }
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const pid = Number(d);
    if (stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) === 'node') node.add(pid);
    const ppid = Number(f[1]);
    if (!kids.has(ppid)) kids.set(ppid, []);
    kids.get(ppid).push(pid);
    cpu.set(pid, (Number(f[11]) + Number(f[12]) + Number(f[13]) + Number(f[14])) * TICK_MS);
  }
  let sum = 0;
  const walk = (pid) => {
    for (const k of kids.get(pid) ?? []) {
      if (node.has(k)) continue;
      sum += cpu.get(k) ?? 0;
      walk(k);
    }
  };
  walk(process.pid);
  return sum;
}
