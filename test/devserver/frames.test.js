// The frame log every stand-in socket writes to: bounded in frames and in
// text, counting what it dropped; and the reading of a frame into a message.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { recordFrame, readFrame, clearFrames, LOG_FRAMES, LOG_CHARS } from '../../devserver/frames.js';

test('the log keeps within its frame and text bounds and counts the frames it dropped', () => {
  const ctx = { log: [] };
  for (let i = 0; i <= LOG_FRAMES; i++) recordFrame(ctx, { room: 'social', conn: 's1', at: i, text: 'x' });
  assert.ok(ctx.log.length <= LOG_FRAMES);
  assert.equal(ctx.logBase + ctx.log.length, LOG_FRAMES + 1, 'every frame is either kept or counted as dropped');
  assert.equal(ctx.log.at(-1).at, LOG_FRAMES, 'the newest frame is kept');

  clearFrames(ctx);
  const big = 'y'.repeat(LOG_CHARS / 4 + 1);
  for (let i = 0; i < 4; i++) recordFrame(ctx, { room: 'queue/2', conn: 'q1', at: i, text: big });
  assert.ok(ctx.logChars <= LOG_CHARS, `${ctx.logChars} characters held`);
  assert.equal(ctx.log.at(-1).at, 3);
});

test('a frame is logged, then read: only a JSON object on a talking line is a message', () => {
  const ctx = { log: [], silent: false };
  const cases = [
    ['{"t":"ping"}', false, { t: 'ping' }],
    ['not json', false, null],
    ['42', false, null],
    ['null', false, null],
    ['{"t":"ping"}', true, null], // binary
  ];
  for (const [text, binary, want] of cases) {
    assert.deepEqual(readFrame(ctx, 'social', 's1', Buffer.from(text), binary), want, text);
  }
  ctx.silent = true;
  assert.equal(readFrame(ctx, 'social', 's1', Buffer.from('{"t":"ping"}'), false), null, 'a silent line reads nothing');
  assert.equal(ctx.log.length, cases.length + 1, 'every frame is logged, even unread');
  assert.equal(ctx.log[4].text, null, 'a binary frame is logged without its bytes');
});
