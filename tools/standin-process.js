// The local stand-in in a process of its own on a free port, for the tools
// that drive the real page in chromium, and a caller of its control paths.
import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

/** Starts the stand-in; resolves to its process and origin once it listens. */
export function startStandIn() {
  const child = spawn(process.execPath, [path.join(REPO, 'devserver', 'main.js'), '--port', '0'], {
    cwd: REPO,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stderr.on('data', (b) => (err += b));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('stand-in did not start: ' + err)), 15000);
    child.stdout.on('data', (b) => {
      out += b;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ child, origin: `http://127.0.0.1:${m[1]}` });
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`stand-in exited with ${code}: ${err}`));
    });
  });
}

/** A caller of the stand-in's control paths: `ctl(name)` reads, `ctl(name, body)` posts. */
export function controller(origin) {
  return async function ctl(name, body) {
    const headers = { 'x-tarn-control': '1' };
    const res = await fetch(`${origin}/__ctl/${name}`, body === undefined ? { headers } : { method: 'POST', headers, body: JSON.stringify(body) });
    const json = await res.json().catch(() => ({}));
    if (!res.ok) throw new Error(`control ${name}: ${json.error ?? res.status}`);
    return json;
  };
}
