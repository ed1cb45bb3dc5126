// The desktop shell's local origin (`tarn://app`) cannot be served to chromium
// over http, so the address rules are checked on the module itself in node.
import { test } from 'node:test';
import assert from 'node:assert/strict';

test('on the shell\'s local host the server is the game origin, and no debug globals', async () => {
  globalThis.location = new URL('tarn://app/index.html?room=ab12');
  const core = await import('../../public/client/core.js');
  // importing changes nothing: the start-up work waits for initCore
  assert.equal(core.SERVER, '');
  assert.equal(core.S.room, null);
  assert.equal(core.S.token, '');
  core.initCore();
  assert.equal(core.SERVER, 'https://tarnwick.com');
  assert.equal(core.serverUrl('/api/config'), 'https://tarnwick.com/api/config');
  assert.equal(core.wsUrl('/ws/AB12'), 'wss://tarnwick.com/ws/AB12');
  assert.equal(core.S.room, 'AB12');
  assert.equal('__tarn' in globalThis, false);
  // no storage at all reads as empty
  assert.equal(core.store.get('token'), null);
  assert.match(core.S.token, /^[0-9a-f-]{36}$/);
});
