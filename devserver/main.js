// `node devserver/main.js --port N`: the local stand-in on 127.0.0.1
// (port 0 picks a free one). It prints the address to open.
import { startStandIn } from './server.js';

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const port = Number(arg('--port', '8080'));
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error('usage: node devserver/main.js --port N   (0 picks a free port)');
  process.exit(2);
}
const signinPort = Number(arg('--signin-port', '0'));
if (!Number.isInteger(signinPort) || signinPort < 0 || signinPort > 65535) {
  console.error('usage: --signin-port N   (the sign-in service; 0 picks a free port)');
  process.exit(2);
}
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
