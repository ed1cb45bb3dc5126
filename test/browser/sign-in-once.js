// Signed-in pages that boot the app once: the context starts on a blank page
// of the stand-in's origin and leaves it for the sign-in service, whose return
// is the only boot (`signIn` in harness.js boots the title first, then again
// on the return).
import { signInWithFriends } from './harness.js';
import { signInOn } from './kept-page.js';

/** As harness `signIn`: `opts` are `openPage`'s (storage, clock, spies…), but no `path`. */
export async function signInOnce(standIn, email, fields = {}, { ask = false, opts = {} } = {}) {
  const p = await standIn.open({ ...opts, blank: true });
  try {
    return await signInOn(standIn, p, email, fields, { ask });
  } catch (e) {
    await p.context.close().catch(() => {});
    throw e;
  }
}

/** As harness `signInWithFriends`: named `name`, its friends socket's first snapshot in; `me` is its friends record. */
export const signInOnceWithFriends = (standIn, email, name, opts = {}) => signInWithFriends(standIn, email, name, opts, signInOnce);
