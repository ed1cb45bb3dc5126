// `node devserver/main.js --port N`: the local stand-in on 127.0.0.1
// (port 0 picks a free one). It prints the address to open.
import { startStandIn } from './server.js';

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

function portArg(name, fallback, usage) {
  const v = Number(arg(name, fallback));
  if (Number.isInteger(v) && v >= 0 && v <= 65535) return v;
  console.error(usage);
  process.exit(2);
}

const port = portArg('--port', '8080', 'usage: node devserver/main.js --port N   (0 picks a free port)');
const signinPort = portArg('--signin-port', '0', 'usage: --signin-port N   (the sign-in service; 0 picks a free port)');
const config = {};
const minApp = arg('--min-app', null);
if (minApp) config.minApp = minApp;
// time spans in ms, shortened by tests
for (const k of ['turnMs', 'answerMs', 'snipeMs', 'botMs', 'backMs']) {
  const v = arg('--' + k.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase()), null);
  if (v != null && Number.isFinite(Number(v))) config[k] = Number(v);
}

const standIn = await startStandIn({ port, config, signinPort });
console.log(`Tarn Wick stand-in listening on ${standIn.url}`);
console.log(`Open ${standIn.url} in a browser (port ${standIn.port}).`);
console.log(`Sign-in service on ${standIn.signinUrl}`);

for (const sig of ['SIGINT', 'SIGTERM']) {
  process.on(sig, () => standIn.close().then(() => process.exit(0)));
}
