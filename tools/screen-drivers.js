// Drivers that put the real client into each of its screens, one after the
// other in one page, against the local stand-in: the screenshot script takes
// a picture of each, the style sheet's selector check reads what each draws.
// Each step waits for what the page draws, never for an amount of time.

// generous: on a busy machine a page load alone can take many seconds
export const READY_MS = 120_000;
const SIGN_IN_MS = 180_000;

/** Clicks the first element matching `sel` if there is one; true when it did. */
export async function tap(page, sel) {
  const el = await page.$(sel);
  if (!el) return false;
  // Looked over first, then clicked at once: a click that landed and then timed out, clicked
  // again, undid a toggle on a busy machine. One not ready in time (covered, still moving) is
  // clicked in the page; a redraw that replaced it has the one drawn now clicked. The click is
  // waited for as long as the page takes to take it: given up on, it still landed, and the
  // control a redraw had put in its place was clicked in the page as well, two clicks for one tap.
  const ready = await el.click({ trial: true, timeout: 2000 }).then(() => true, () => false);
  const landed = ready && (await el.click({ force: true, noWaitAfter: true, timeout: READY_MS }).then(() => true, () => false));
  if (!landed) await el.evaluate((e, { sel, ready }) => (e.isConnected ? (ready ? null : e) : document.querySelector(sel))?.click(), { sel, ready });
  return true;
}

/** Taps `sel` once it is on the page (or after the wait, if it never comes). */
export async function tapWhenThere(page, sel) {
  await page.waitForSelector(sel, { timeout: READY_MS }).catch(() => {});
  return tap(page, sel);
}

/**
 * Closes the daily window a signed-in page opens by itself. Whether it opens is
 * known only once the account's quests are in, which comes after the start-up
 * has drawn: tapped before, the window came later and stayed.
 */
export async function closeDaily(page) {
  await page
    .waitForFunction(
      () => {
        const S = /** @type {any} */ (window).__tarn;
        if (!localStorage.getItem('tw.login')) return true;
        return Boolean(S && (S.quests || S.questsOff) && (!S.dailyAsk || document.querySelector('.daily-x')));
      },
      null,
      { timeout: READY_MS },
    )
    .catch(() => {});
  return tap(page, '.daily-x[data-act="dailyNo"]');
}

/**
 * Starts a sign-in from `page` as the sign-in tile does. The page leaves for the
 * service, so the leaving waits for this script's answer: a navigation that
 * came first would take the answer with the old page.
 */
export function startSignIn(page, provider = 'google') {
  return page.evaluate(async (provider) => {
    const m = await import('/client/auth.js');
    const url = (await m.config()).url;
    setTimeout(() => m.startSignIn(url, provider));
  }, provider);
}

/** Loads the page at `path` and waits for its start-up to have drawn. */
export async function load(page, origin, path = '/') {
  await page.goto(origin + path);
  await page.waitForFunction(() => document.getElementById('tut') !== null);
}

/** The signed-in title with the daily window (which opens by itself) closed. */
async function home({ page, origin }) {
  await load(page, origin);
  await closeDaily(page);
}

/** Opens a menu page by its address, as a visitor typing it would. */
// the Friends page waits for its socket's first snapshot (its tabs)
const menuPage = (name) => ({
  name,
  signedIn: true,
  ready: name === 'friends' ? '.friends-sheet .friend-nav' : '.overlay.page-view .sheet, #emotes-screen .overlay',
  go: async ({ page, origin, ctl }) => {
    // the results shot leaves the stand-in silent (to hold its hand-built end): the pages need it talking
    await ctl('silent', { on: false });
    await load(page, origin, '/' + name);
  },
});

/**
 * The screens, in the order they are reached in one page: later rows may build
 * on the state earlier rows left (the lobby on its room, the table on the lobby).
 * `go` puts the page in the state, `ready` is the selector that shows the screen
 * is drawn; `after` names the rows whose state it plays on.
 * @type {Array<{name: string, ready: string, signedIn?: boolean, after?: string[], go: (c: any) => Promise<void>}>}
 */
export const SHOTS = [
  {
    name: 'title-guest',
    ready: '.title .title-main',
    go: ({ page, origin }) => load(page, origin),
  },
  {
    // a signed-in player's first visit of the day opens the daily window over the title
    name: 'daily',
    signedIn: true,
    ready: '.sheet.daily-ask',
    go: ({ page, origin }) => load(page, origin),
  },
  {
    name: 'title',
    signedIn: true,
    ready: '.title .title-main',
    go: async ({ page }) => {
      // the daily window closed, the signed-in title with its corner
      await closeDaily(page);
      await page.waitForSelector('.overlay.daily-wrap', { state: 'detached', timeout: READY_MS }).catch(() => {});
    },
  },
  {
    name: 'play',
    signedIn: true,
    ready: '.play-screen',
    go: async ({ page }) => {
      // the daily window opens by itself for a new account: close it first
      await closeDaily(page);
      await tap(page, '[data-act="panel"][data-p="play"]');
    },
  },
  {
    name: 'play-modes',
    signedIn: true,
    ready: '.mode-window, .modes',
    go: async ({ page }) => {
      await tap(page, '[data-act="mpOpen"]');
    },
  },
  {
    name: 'lobby',
    signedIn: true,
    ready: '.room-top',
    go: async ({ page, origin, room }) => {
      await page.goto(`${origin}/?room=${room}`);
      const there = await page.waitForSelector('.room-top', { timeout: READY_MS }).then(() => true, () => false);
      // the address was not taken up: make a room from the Play menu instead
      if (!there && (await tap(page, '[data-act="create"]'))) await page.waitForSelector('.room-top', { timeout: READY_MS }).catch(() => {});
      await tap(page, '[data-act="fill"]');
      // the bots have taken the seats once Start can be pressed
      await page.waitForSelector('[data-act="start"]:not(:disabled)', { timeout: READY_MS }).catch(() => {});
    },
  },
  {
    name: 'table',
    signedIn: true,
    after: ['lobby'],
    ready: '.table .mine',
    go: async ({ page }) => {
      await tap(page, '[data-act="start"]');
      // the opening deal, then this player's first draw once the turn comes round
      if (await tapWhenThere(page, '.table [data-act="draw"]:not(:disabled)')) {
        await page.waitForSelector('.table [data-act="draw"]:not(:disabled)', { state: 'detached', timeout: READY_MS }).catch(() => {});
      }
    },
  },
  {
    name: 'results',
    signedIn: true,
    after: ['lobby', 'table'],
    ready: '.results',
    go: async ({ page, ctl, room }) => {
      // a hand-built end: the last state the client holds, won by this player
      const msg = await page.evaluate(() => {
        const m = globalThis.__tarn?.msg;
        if (!m?.game) return null;
        const out = /** @type {any} */ (structuredClone(m));
        out.game.winner = out.me ?? out.game.me ?? 0;
        return out;
      });
      if (!msg) return;
      const code = (await page.evaluate(() => globalThis.__tarn?.room ?? null)) || room;
      await ctl('silent', { on: true });
      await ctl('push', { room: code, msg });
    },
  },
  ...['shop', 'decks', 'inventory', 'profile', 'friends', 'quests', 'privacy', 'terms'].map(menuPage),
  {
    // the profile's picture and name editor, its name field opened
    name: 'profile-editor',
    signedIn: true,
    ready: '.sheet.avatar-sheet',
    go: async (c) => {
      await menuPage('profile').go(c);
      await tapWhenThere(c.page, '[data-act="avatarOpen"]');
      await tapWhenThere(c.page, '.avatar-sheet .ep-toggle');
    },
  },
  {
    name: 'deck-editor',
    signedIn: true,
    ready: '.sheet.deck-sheet',
    go: async (c) => {
      await menuPage('decks').go(c);
      await tapWhenThere(c.page, '[data-act="deckOpen"]');
    },
  },
  {
    name: 'settings',
    signedIn: true,
    ready: '.sheet.set-sheet',
    go: async (c) => {
      await home(c);
      await tap(c.page, '[data-act="settings"]');
    },
  },
  {
    // the search for a free-for-all table, held open
    name: 'queue',
    signedIn: true,
    ready: '.sheet.queue-sheet',
    go: async (c) => {
      await home(c);
      await tap(c.page, '[data-act="panel"][data-p="play"]');
      await tap(c.page, '[data-act="mpOpen"]');
      await tapWhenThere(c.page, '.mode.ffa');
      await tapWhenThere(c.page, '[data-act="mpPick"][data-n="4"]');
      await tapWhenThere(c.page, '[data-act="mpGo"]:not(:disabled)');
    },
  },
];

/**
 * Signs the page in through the stand-in's sign-in service and names the new
 * account through its name prompt, as a player would; false when that fails.
 * The sign-in goes through two page loads: the wait is long, for a busy machine.
 */
export async function signIn(page, ctl, lang, email = `shots-${lang}@test`) {
  try {
    await ctl('auth/user', { email, provider: 'google' });
    await startSignIn(page);
    await page.waitForFunction(() => globalThis.__tarn?.me != null, null, { timeout: SIGN_IN_MS });
    const ask = await page.waitForSelector('.sheet.name-ask', { timeout: READY_MS }).catch(() => null);
    if (ask) {
      await page.fill('.sheet.name-ask input', lang === 'th' ? 'ต้นกล้า' : 'Rowan');
      await page.click('.sheet.name-ask [type="submit"]');
      await page.waitForSelector('.sheet.name-ask', { state: 'detached', timeout: READY_MS });
    }
    return true;
  } catch (e) {
    return false;
  }
}
