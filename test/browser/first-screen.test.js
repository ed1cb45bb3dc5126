// The title screen's start on the real page: the fonts it draws with are
// already on their way when the style sheet asks for them, and nothing but
// the boot's own work (no socket, no sound) starts before its first frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';

const standIn = pageSuite({ reset: false });

// An init script: at the first frame that shows the title's play button,
// keeps the sockets dialled and sounds started by then, and the page's requests.
function watchTitle() {
  const w = /** @type {any} */ (window);
  const started = { sockets: [], sounds: 0 };
  const Socket = window.WebSocket;
  w.WebSocket = function (url, p) {
    started.sockets.push(String(url));
    return p === undefined ? new Socket(url) : new Socket(url, p);
  };
  w.WebSocket.prototype = Socket.prototype;
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    started.sounds++;
    return play.call(this);
  };
  const tick = () => {
    if (!document.querySelector('.title .title-play')) return requestAnimationFrame(tick);
    w.__atTitle = {
      sockets: [...started.sockets],
      sounds: started.sounds,
      requests: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname),
    };
  };
  requestAnimationFrame(tick);
}

test('every font the English title draws with is preloaded by the page', async () => {
  const { page, context, errors } = await standIn.open();
  await page.waitForSelector('.title .title-play');
  const fonts = await page.evaluate(async () => {
    await document.fonts.ready;
    const loaded = [...document.fonts].filter((f) => f.status === 'loaded').length;
    const fetched = /** @type {PerformanceResourceTiming[]} */ (performance.getEntriesByType('resource'))
      .filter((e) => new URL(e.name).pathname.startsWith('/fonts/') && e.name.endsWith('.woff2'))
      .map((e) => ({ file: new URL(e.name).pathname, by: e.initiatorType }));
    return { loaded, fetched };
  });
  assert.deepEqual(errors, []);
  assert.ok(fonts.loaded >= 3, `the title draws with its three weights (${fonts.loaded} loaded)`);
  assert.equal(fonts.fetched.length, fonts.loaded, 'one file per face drawn');
  for (const f of fonts.fetched) assert.equal(f.by, 'link', `${f.file} waited for the style sheet instead of a preload`);
  await context.close();
});

test("before the title's first frame no socket is dialled, no sound starts and only the boot's own calls go out", async () => {
  for (const desktop of [false, true]) {
    const { page, context, errors } = await standIn.open({ init: watchTitle, desktop });
    const at = await page.waitForFunction(() => /** @type {any} */ (window).__atTitle ?? null).then((h) => h.jsonValue());
    assert.deepEqual(errors, []);
    assert.deepEqual(at.sockets, [], desktop ? 'desktop build' : 'web build');
    assert.equal(at.sounds, 0);
    // the boot's own: the deploy notice, the release notes, a kept room's check
    const calls = at.requests.filter((p) => /^\/(api|seated|social|queue|ws)\b|\.json$/.test(p));
    for (const p of calls) assert.match(p, /^\/(api\/notice|changes\.json|seated\/[A-Z0-9]+)$/, `${p} before the first frame`);
    assert.ok(at.requests.includes('/app.js'), "the requests before the frame are the page's own");
    await context.close();
  }
});
