// `node devserver/main.js [flags]`: the local stand-in on 127.0.0.1. It prints
// the address to open; `--help` lists the flags. A port that is taken ends it
// with one line naming the port and exit code 2.
import { startStandIn } from './server.js';

const USAGE = 'usage: node devserver/main.js [--port N] [flags]   (--help lists them)';

const port16 = (v) => (/^\d+$/.test(v) && Number(v) <= 65535 ? Number(v) : undefined);
const ms = (v) => (/^\d+$/.test(v) ? Number(v) : undefined);
const text = (v) => (v ? v : undefined);

// One row per flag: its value's name, how the value is read (undefined refuses
// it), where it goes, and the line --help prints.
const FLAGS = {
  '--port': { value: 'N', read: port16, key: 'port', help: 'web host, room sockets and API on 127.0.0.1:N (default 8080; 0 picks a free port)' },
  '--signin-port': { value: 'N', read: port16, key: 'signinPort', help: 'the sign-in service on a port of its own (default 0: a free port)' },
  '--min-app': { value: 'X.Y.Z', read: text, config: 'minApp', help: 'close desktop sockets whose app version is older with code 4000' },
  '--turn-ms': { value: 'MS', read: ms, config: 'turnMs', help: "a turn's time before it is ended (default 60000)" },
  '--answer-ms': { value: 'MS', read: ms, config: 'answerMs', help: "an answer's time before the bot answers (default 15000)" },
  '--snipe-ms': { value: 'MS', read: ms, config: 'snipeMs', help: "a Snipe holder's chance to cancel (default 5000)" },
  '--bot-ms': { value: 'MS', read: ms, config: 'botMs', help: 'how long a bot thinks before it moves (default 900)' },
  '--back-ms': { value: 'MS', read: ms, config: 'backMs', help: "how long a dropped player's seat waits before a bot plays it (default 30000)" },
  '--no-browser-hint': { key: 'noHint', help: 'print no hint to open the address in a browser (the desktop program is the client)' },
};

function helpText() {
  const rows = Object.entries(FLAGS).map(([name, f]) => [f.value ? `${name} ${f.value}` : name, f.help]);
  rows.push(['--help', 'print this list and exit']);
  const w = Math.max(...rows.map(([a]) => a.length));
  return [
    'node devserver/main.js [flags]',
    'The local stand-in for the game server, the sign-in service and the web host, on loopback.',
    '',
    ...rows.map(([a, b]) => `  ${a.padEnd(w)}  ${b}`),
    '',
  ].join('\n');
}

/**
 * Reads the command line: `{ help }`, `{ error }` or the start options.
 * Flags take their value as the next word or after `=`.
 * @param {string[]} argv
 */
function parseArgs(argv) {
  const out = { port: 8080, signinPort: 0, noHint: false, config: {} };
  for (let i = 0; i < argv.length; i++) {
    const word = argv[i];
    if (word === '--help' || word === '-h') return { help: true };
    const eq = word.indexOf('=');
    const name = word.startsWith('--') && eq > 0 ? word.slice(0, eq) : word;
    if (!Object.hasOwn(FLAGS, name)) return { error: `unknown ${name.startsWith('-') ? 'flag' : 'argument'}: ${name}` };
    const f = FLAGS[name];
    if (!f.value) {
      if (name !== word) return { error: `${name} takes no value` };
      out[f.key] = true;
      continue;
    }
    const raw = name !== word ? word.slice(eq + 1) : argv[++i];
    if (raw === undefined) return { error: `${name} needs a value (${f.value})` };
    const v = f.read(raw);
    if (v === undefined) return { error: `${name}: not a valid ${f.value}: ${JSON.stringify(raw)}` };
    if (f.config) out.config[f.config] = v;
    else out[f.key] = v;
  }
  return out;
}

/**
 * The one line that says which port could not be opened and how to pick
 * another, or null when the error is not about a port.
 * @param {any} e
 * @param {{ port: number, signinPort: number }} opts
 */
function portTrouble(e, opts) {
  if (e?.code !== 'EADDRINUSE' && e?.code !== 'EACCES') return null;
  const port = e.port ?? opts.port;
  const signin = port === opts.signinPort && port !== opts.port;
  const why = e.code === 'EADDRINUSE' ? 'is already in use (another stand-in or another program)' : 'may not be opened by this user';
  const choose = signin
    ? 'choose another with --signin-port N (0 picks a free one)'
    : 'choose another with --port N (0 picks a free one), or PORT=N make run';
  return `stand-in: port ${port} on 127.0.0.1 ${why}; ${choose}`;
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  if (opts.help) {
    process.stdout.write(helpText());
    return;
  }
  if (opts.error) {
    console.error(`${opts.error}\n${USAGE}`);
    process.exitCode = 2;
    return;
  }
  let standIn;
  try {
    standIn = await startStandIn(/** @type {Parameters<typeof startStandIn>[0]} */ (opts));
  } catch (e) {
    const line = portTrouble(e, /** @type {{ port: number, signinPort: number }} */ (opts));
    if (!line) throw e;
    console.error(line);
    // the other port may already be open: nothing else of the stand-in should outlive this
    process.exit(2);
  }
  console.log(`Tarn Wick stand-in listening on ${standIn.url}`);
  if (!opts.noHint) console.log(`Open ${standIn.url} in a browser (port ${standIn.port}).`);
  console.log(`Sign-in service on ${standIn.signinUrl}`);

  for (const sig of ['SIGINT', 'SIGTERM']) {
    process.on(sig, () => standIn.close().then(() => process.exit(0)));
  }
}

await main();
