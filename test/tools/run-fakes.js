// Stand-ins for the three processes of `make run`'s desktop side, for the
// supervisor's tests: each writes its pid to a file so the test can see
// whether it is still alive.
//   node run-fakes.js standin PIDFILE
//   node run-fakes.js program PIDFILE (exit N | kill PIDFILE | wait)
//   node run-fakes.js build MARKER N
import http from 'node:http';
import { readFileSync, writeFileSync } from 'node:fs';

const [role, file, what, arg] = process.argv.slice(2);
writeFileSync(file, String(process.pid));
process.on('SIGTERM', () => process.exit(0));

if (role === 'standin') {
  const server = http.createServer((req, res) => res.end('{}'));
  server.listen(0, '127.0.0.1', () => console.log(`Tarn Wick stand-in listening on http://127.0.0.1:${server.address().port}/`));
} else if (role === 'program') {
  if (what === 'exit') process.exit(Number(arg));
  if (what === 'kill') process.kill(Number(readFileSync(arg, 'utf8')), 'SIGKILL');
  setInterval(() => {}, 1 << 30);
} else if (role === 'build') {
  console.log('compiling');
  console.error('a compiler complaint');
  process.exit(Number(what));
}
