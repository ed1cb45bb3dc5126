// The watch on drawing's writes sees what it must and nothing else: on a blank
// page, a state published as the client publishes it is written by functions
// named as the client's drawing entries and by others.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';

const standIn = pageSuite();

test('writes made while a drawing entry runs are reported with their path; others, and reads, are not', async () => {
  const { page, context, errors } = await standIn.open({ blank: true });
  const { watchDrawWrites } = await import('./draw-purity.js');
  const take = await watchDrawWrites(context);
  await page.reload();
  const same = await page.evaluate(() => {
    const S = { ui: { tab: 'a' }, list: [{ n: 1 }], msg: null, timer: null };
    globalThis.__tarn = S;
    const before = { ui: S.ui, list: S.list };
    // outside drawing: free to write
    S.timer = 1;
    S.ui.tab = 'b';
    S.msg = { game: { turn: 0 } };
    // drawing entries, named as the client names them
    function renderInvites() {
      S.timer = 2; // a field replaced
    }
    function render() {
      void S.ui.tab, S.list.map((x) => x.n); // reads
      S.ui.tops = { card: 'x' }; // a field the object did not have
      S.list.push({ n: 2 }); // an entry added
      S.msg.game.turn = 1; // deep in an object set after the watch began
      S.list[0].n = 5;
    }
    // the effects' settings beside it, published as the client publishes them
    const F = { settings: { back: null, pace: 1 } };
    globalThis.__fx = F;
    F.settings.pace = 2;
    function renderSettings() {
      F.settings.back = 'cosmetics/back.red.webp';
    }
    renderInvites();
    render();
    renderSettings();
    // every object kept its identity, and the values are the ones written
    return before.ui === S.ui && before.list === S.list && S.ui.tops.card === 'x' && S.list.length === 2 && S.list[0].n === 5 && JSON.stringify(S.msg) === '{"game":{"turn":1}}';
  });
  assert.equal(same, true);
  const wrote = take().map((l) => l.split(':')[0]).sort();
  assert.deepEqual(wrote, ['FX.settings.back', 'S.list.0.n', 'S.list.1', 'S.msg.game.turn', 'S.timer', 'S.ui.tops']);
  assert.deepEqual(take(), [], 'taken once');
  assert.deepEqual(errors, []);
  await context.close();
});
