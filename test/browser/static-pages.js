// A tiny static server for pages that test the client's modules alone:
// `/` serves `public/`, `/__test/` serves `test/pages/`. Shared by the effects
// tests (fx*.test.js, fx-attack*.test.js): `const pages = await startPages()`,
// then open `pages.url('/__test/fx.html')`, and `await pages.stop()` at the end.
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { REPO } from './harness.js';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webp': 'image/webp',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
};

const ROOTS = [
  ['/__test/', path.join(REPO, 'test', 'pages')],
  ['/', path.join(REPO, 'public')],
];

// The file a request path names, or null when it leaves its root.
function resolve(urlPath) {
  let p;
  try {
    p = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (p.includes('\0')) return null;
  for (const [prefix, root] of ROOTS) {
    if (!p.startsWith(prefix)) continue;
    const file = path.join(root, p.slice(prefix.length));
    return file === root || file.startsWith(root + path.sep) ? file : null;
  }
  return null;
}

export async function startPages() {
  const server = http.createServer(async (req, res) => {
    const file = resolve(new URL(req.url, 'http://x').pathname);
    try {
      if (!file) throw new Error('outside');
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    base,
    url: (p) => base + p,
    stop: () => new Promise((r) => server.close(() => r())),
  };
}
