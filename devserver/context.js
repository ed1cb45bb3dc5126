// The shared context of one running stand-in: every field the services read
// and write, with the file that owns it (writes it). `startStandIn` builds it
// whole and seals it, so no file can hang a field of its own on it later.

/**
 * The stand-in's settings: the defaults in server.js, changed by the control
 * API (`/__ctl/config` changes only the keys present here) and by tests.
 * @typedef {object} StandInConfig
 * @property {string} anonKey the sign-in service's public key (not a secret)
 * @property {string|null} minApp sockets with an older `app` version are closed with 4000
 * @property {number} turnMs a turn's time; an unanswered turn is ended
 * @property {number} answerMs an answer's time; an unanswered prompt gets the bot's answer
 * @property {number} snipeMs a Snipe holder's chance to cancel
 * @property {number} botMs how long a bot thinks before it moves
 * @property {number} backMs how long a dropped player's seat waits before a bot steps in
 * @property {number} claimMs how long a matched seat waits for its player's first socket
 * @property {number} queueFillMs from the first player in a matchmaking pool until bots fill
 * @property {number} voteMs a matched room's deck vote
 * @property {number|null} downloads the installer's download count (`/downloads.json`)
 * @property {number} downloadsStatus the status `/downloads.json` answers
 * @property {string} testerCode the one tester code `/tester/<code>` accepts
 * @property {number} inviteMs how long a party or room invite lasts
 * @property {number|null} startHp a lower starting HP for every player
 * @property {number} redeemWindowMs coupon tries are counted over this window
 * @property {number} [roomIdleMs] a room without sockets or a running game goes after this (tests)
 * @property {number} [botDailyGames] paid games a day in bots and private rooms (tests)
 */

/**
 * A received frame as the control API's log shows it.
 * @typedef {{room: string, conn: number|string, at: number, text: string|null}} FrameEntry
 */

/**
 * @typedef {object} StandInCtx
 * @property {string} root the web root served (server.js)
 * @property {StandInConfig} config the settings (server.js; control.js changes them)
 * @property {{updateAt: number|null}} notice the deploy notice (control.js)
 * @property {number} codeTag bumped to change every code ETag (control.js)
 * @property {string} base this stand-in's own origin, once it listens (server.js)
 * @property {() => string} authUrl the sign-in service's origin (server.js)
 * @property {FrameEntry[]} log the frames the sockets received, newest last (frames.js)
 * @property {number} logBase frames dropped from the front of `log` since the last reset (frames.js)
 * @property {number} logChars the text held in `log` (frames.js)
 * @property {boolean} silent the sockets neither answer nor send (control.js)
 * @property {boolean} pongs a silent line still answers pings (control.js)
 * @property {boolean} hold new socket handshakes wait (server.js, through `setHold`)
 * @property {boolean} refuse new socket handshakes are refused (control.js)
 * @property {Set<string>} failNext paths whose next call fails (control.js adds; the routes take)
 * @property {Set<string>} loseNext paths whose next call is done and its answer lost (control.js adds; the routes take)
 * @property {(path: string) => boolean} takeFailure takes a planned failure of `path` (server.js)
 * @property {(path: string) => boolean} takeLoss takes a planned lost answer of `path` (server.js)
 * @property {(on: boolean) => void} setHold holds or releases new handshakes (server.js)
 * @property {() => void} reset back to a fresh stand-in (server.js)
 * @property {import('./site.js').HeaderRule[]|null} headerRules the web root's `_headers`, read on first need (site.js)
 * @property {boolean} noTagCache every ETag is made afresh (read by static.js; set by its test and bench)
 * @property {import('./rooms.js').Rooms} rooms room sockets (rooms.js)
 * @property {import('./queue.js').Queue} queue matchmaking sockets (queue.js)
 * @property {import('./signin.js').SignIn} signin the sign-in service (signin.js)
 * @property {import('./accounts.js').Accounts} accounts accounts and their routes (accounts.js)
 * @property {import('./social.js').Social} social the friends socket (social.js)
 * @property {import('./update.js').Updates} update the desktop update on offer (update.js)
 */

export {};
