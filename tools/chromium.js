// Debian's chromium as the tests, the tools and the benchmarks launch it
// through playwright-core: headless, no network of its own, and none of the
// browser's own pages beside ours. The tools and benches run the browser
// players have; the page tests run the same Debian build's headless shell
// (the engine without the browser around it), which runs a page test file
// for a fifth to a third less CPU.
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { startStandIn } from './standin-process.js';

// playwright-core is a CommonJS bundle: imported, node first scans all of it
// for its export names, half a second more CPU in every test file than a require.
/** @type {typeof import('playwright-core')} */
const playwright = createRequire(import.meta.url)('playwright-core');
export const { chromium } = playwright;

export const CHROMIUM = '/usr/bin/chromium';
export const HEADLESS_SHELL = '/usr/bin/chromium-headless-shell';

const PACKAGE_OF = { [CHROMIUM]: 'chromium', [HEADLESS_SHELL]: 'chromium-headless-shell' };

/** What the page tests run in: the headless shell, or the whole browser with TEST_BROWSER=chromium. */
const testBrowser = () => (process.env.TEST_BROWSER === 'chromium' ? CHROMIUM : HEADLESS_SHELL);

// As root, chromium runs through a wrapper that keeps it at normal priority.
const UNBOOSTED = fileURLToPath(new URL('./chromium-unboosted', import.meta.url));
const asRoot = () => typeof process.getuid === 'function' && process.getuid() === 0 && existsSync('/usr/bin/setpriv');

// Chromium keeps only the last --disable-features, so this one repeats what
// playwright-core disables (its pages rely on those: paint holding, the
// storage partition, redirects under interception, no calls to the network)
// and adds the address bar's popups: every new context opens a window whose
// popups load two pages of their own, a third of what a context costs.
const DISABLED_FEATURES = [
  // playwright-core's own
  'AvoidUnnecessaryBeforeUnloadCheckSync',
  'DestroyProfileOnBrowserClose',
  'HttpsUpgrades',
  'HttpsFirstBalancedModeAutoEnable',
  'LensOverlay',
  'MediaRouter',
  'PaintHolding',
  'SuppressFullscreenFromUnfocusedView',
  'ThirdPartyStoragePartitioning',
  'AvoidCorsURLLoaderRestartOnRedirect',
  'TcpPortRandomizationWin',
  'OptimizationHints',
  'NetworkTimeServiceQuerying',
  'AimEnabled',
  'PreconnectToSearch',
  // the address bar's popups, preloaded for every window
  'WebUIOmniboxPopup',
  'WebUIOmniboxAimPopup',
  'PreloadTopChromeWebUI',
];

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--no-first-run',
  '--disable-sync',
  '--disable-features=' + DISABLED_FEATURES.join(','),
];

/**
 * Launches Debian's chromium (never a downloaded browser), with `extraArgs`
 * after ours; `binary` is CHROMIUM or HEADLESS_SHELL.
 */
export async function launchChromium(extraArgs = [], binary = CHROMIUM) {
  if (!existsSync(binary)) {
    throw new Error(`${binary} is missing: install the Debian package ${PACKAGE_OF[binary] ?? 'chromium'} (make deps)`);
  }
  return chromium.launch({
    executablePath: asRoot() ? UNBOOSTED : binary,
    env: { ...process.env, TARN_CHROMIUM: binary }, // the binary the wrapper starts
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
  });
}

/** Launches what the page tests run in (`testBrowser()`). */
export const launchTestBrowser = (extraArgs = []) => launchChromium(extraArgs, testBrowser());

/**
 * Runs `work(browser, origin)` against a stand-in and a chromium of its own,
 * both ended after, as a tool that reads the real page does.
 * @template T
 * @param {(browser: import('playwright-core').Browser, origin: string) => Promise<T>} work
 * @returns {Promise<T>}
 */
export async function withStandInBrowser(work) {
  const { child, origin } = await startStandIn();
  try {
    const browser = await launchChromium();
    try {
      return await work(browser, origin);
    } finally {
      await browser.close();
    }
  } finally {
    child.kill();
  }
}
