// Revalidation through the stand-in's file host: many keep-alive requests
// carrying If-None-Match for files the client already holds, answered 304.
// Runs once with the per-file tag cache off (every request reads and hashes
// the file) and once with it on, for a small script, a large one, the biggest
// media file and every file of public/ in turn. Prints requests per second.
//   node bench/static-revalidate.js [seconds per case, default 2]
import { spawn } from 'node:child_process';
import http from 'node:http';
import { readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const PUBLIC = path.join(ROOT, 'public');
const SECONDS = Number(process.argv[2]) || 2;
const CONCURRENCY = 16;

function walk(dir, out = []) {
  for (const e of readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) walk(p, out);
    else if (e.isFile() && !e.name.startsWith('.') && e.name !== '_headers') out.push(p);
  }
  return out;
}
const files = walk(PUBLIC).map((p) => ({ url: '/' + path.relative(PUBLIC, p).split(path.sep).join('/'), size: statSync(p).size }));
const bySize = [...files].sort((a, b) => a.size - b.size);
const pick = (re) => bySize.filter((f) => re.test(f.url));
const scripts = pick(/\.js$/);
/** @type {Array<[string, Array<{ url: string, size: number }>]>} */
const cases = [
  ['small script', [scripts[Math.floor(scripts.length / 2)]]],
  ['largest script', [scripts.at(-1)]],
  ['largest file', [bySize.at(-1)]],
  [`all ${files.length} files`, files],
];

// the stand-in in a process of its own so the client's work is not counted with it
async function standIn(noTagCache) {
  const code = `import { startStandIn } from './devserver/server.js';
const s = await startStandIn();
s.ctx.noTagCache = ${noTagCache};
console.log('port ' + s.port);`;
  const child = spawn(process.execPath, ['--input-type=module', '-e', code], { cwd: ROOT, stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve) => {
    let out = '';
    child.stdout.on('data', (b) => {
      out += b;
      const m = /port (\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
  });
  return { port, stop: () => child.kill() };
}

function request(agent, port, url, etag) {
  return new Promise((resolve, reject) => {
    const req = http.get({ agent, port, host: '127.0.0.1', path: url, headers: etag ? { 'if-none-match': etag } : {} }, (res) => {
      res.resume();
      res.on('end', () => resolve({ status: res.statusCode, etag: res.headers.etag }));
    });
    req.on('error', reject);
  });
}

async function run(port, list) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: CONCURRENCY });
  const tagged = [];
  for (const f of list) {
    const r = await request(agent, port, f.url);
    if (r.status === 200 && r.etag) tagged.push({ url: f.url, etag: r.etag });
  }
  let n = 0;
  let wrong = 0;
  const until = performance.now() + SECONDS * 1000;
  const t0 = performance.now();
  await Promise.all(
    Array.from({ length: CONCURRENCY }, async (_, w) => {
      for (let i = w; performance.now() < until; i++) {
        const f = tagged[i % tagged.length];
        const r = await request(agent, port, f.url, f.etag);
        if (r.status !== 304) wrong++;
        n++;
      }
    }),
  );
  const secs = (performance.now() - t0) / 1000;
  agent.destroy();
  return { rps: n / secs, wrong };
}

const results = {};
for (const noTagCache of [true, false]) {
  const s = await standIn(noTagCache);
  try {
    for (const [label, list] of cases) {
      await run(s.port, list); // warm-up
      (results[label] ??= {})[noTagCache ? 'before' : 'after'] = await run(s.port, list);
    }
  } finally {
    s.stop();
  }
}

console.log(`304 revalidations, ${CONCURRENCY} keep-alive connections, ${SECONDS} s per case`);
console.log('case'.padEnd(44) + 'no cache (req/s)'.padStart(18) + 'cache (req/s)'.padStart(16) + 'ratio'.padStart(8));
for (const [label, list] of cases) {
  const { before, after } = results[label];
  const size = list.length === 1 ? ` ${list[0].url} ${(list[0].size / 1024).toFixed(0)} KB` : '';
  console.log(
    (label + size).padEnd(44) +
      before.rps.toFixed(0).padStart(18) +
      after.rps.toFixed(0).padStart(16) +
      (after.rps / before.rps).toFixed(2).padStart(7) + 'x' +
      (before.wrong + after.wrong ? `  (${before.wrong + after.wrong} answers were not 304)` : ''),
  );
}
