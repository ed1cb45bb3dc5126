// clickFor: a click lost to a redraw between press and release is made again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite, clickFor } from './harness.js';

const standIn = pageSuite({ reset: false });

// A button that the page draws again, whole, at the first press: the release
// lands on the new one and no click is fired, as when an answer redraws a screen.
function redrawnAtFirstPress() {
  const draw = () => {
    document.body.innerHTML = '<button id="b" style="width:200px;height:60px">go</button>';
    document.getElementById('b').addEventListener('click', () => document.body.insertAdjacentHTML('beforeend', '<p id="done">done</p>'));
  };
  draw();
  addEventListener('mousedown', draw, { capture: true, once: true });
}

test('a click that a redraw took is made again until its result shows', async () => {
  const { page } = await standIn.open({ blank: true });
  await page.evaluate(redrawnAtFirstPress);
  await page.click('#b');
  assert.equal(await page.locator('#done').count(), 0, 'the first click is lost to the redraw');

  await page.evaluate(redrawnAtFirstPress);
  await clickFor(page, '#b', '#done');
  assert.equal(await page.locator('#done').count(), 1, 'clicked once more, once');
});
