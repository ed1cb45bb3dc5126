// The walk the style sheet's selector check makes: one page driven through
// screens and states, each selector of the real sheet (less its pseudo-classes
// and pseudo-elements) looked for on everything drawn on the way, and what
// drawing writes into the client state watched all along. The check runs as
// several walks (shards), each in its own file so they run side by side. A
// shard leaves what it matched and how its walk went in the build folder,
// stamped with the code it walked; the screens' shard, which judges, waits for
// the shards running beside it, and walks a shard itself when no hits of this
// code are there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { REPO, pageSuite, until } from './harness.js';
import { READY_MS, SHOTS, closeDaily, load, signIn } from '../../tools/screen-drivers.js';
import { bareSelector, splitSelectors } from '../../tools/selectors.js';
import { STATES, SHARDS } from './selector-states.js';
import { namesApart } from './drawn-checks.js';

const HITS = path.join(REPO, 'build', 'selector-hits');

/** The style sheet's selector lists as the page parsed them, in order, or null without the sheet. */
export function sheetSelectorLists() {
  const sheet = [...document.styleSheets].find((s) => s.href && new URL(s.href).pathname === '/style.css');
  if (!sheet) return null;
  const found = [];
  (function walk(rules) {
    for (const r of rules) {
      if (r instanceof CSSStyleRule) found.push(r.selectorText);
      if ('cssRules' in r && !(r instanceof CSSKeyframesRule)) walk(r.cssRules);
    }
  })(sheet.cssRules);
  return found;
}

/**
 * Of the `bare` selectors, those that match something on the page as drawn now
 * or did since the last call: a watcher in the page looks again on every change
 * of the markup, so layers that come and go between two calls (effects, notes)
 * are seen while they are drawn (it looks only where the markup changed, for
 * what could match there). A new document starts a new watcher.
 */
export const matching = (page, bare) =>
  page.evaluate((bare) => {
    const w = (globalThis.__selWatch ??= (() => {
      // the attributes the walk always watched, besides those the selectors name
      const st = { left: new Map(), hit: new Set(), attrs: new Set(['class', 'id', 'lang', 'disabled', 'aria-selected', 'aria-disabled']), watching: false };
      /**
       * The classes, ids and tag names ('c:name', 'i:name', 't:name', lower case) that
       * the element a selector picks out, or its ancestors, must carry: read from its
       * last compound and those it reaches through descendant and child combinators.
       * A compound not plainly written adds none.
       */
      st.need = (s) => {
        if (s.includes('\\')) return [];
        // the compounds outside brackets and quotes, and the combinator before each
        const parts = [{ comb: '', text: '' }];
        let quote = '';
        let depth = 0;
        let comb = null;
        for (const c of s) {
          if (quote) {
            if (c === quote) quote = '';
          } else if (c === '"' || c === "'") quote = c;
          else if (c === '[') depth++;
          else if (c === ']') depth--;
          else if (!depth && ' >+~'.includes(c)) {
            comb = c === ' ' ? (comb ?? ' ') : c;
            continue;
          } else if (!depth) {
            if (comb !== null) parts.push({ comb, text: '' });
            comb = null;
            parts.at(-1).text += c;
          }
        }
        const need = [];
        for (let i = parts.length - 1; i >= 0; i--) {
          const text = parts[i].text;
          for (const [, mark, name] of text.matchAll(/([.#])([\w-]+)(?=$|[.#*])/g)) need.push((mark === '.' ? 'c:' : 'i:') + name.toLowerCase());
          const tag = /^([a-z][\w-]*)(?=$|[.#*])/i.exec(text);
          if (tag) need.push('t:' + tag[1].toLowerCase());
          // a sibling's marks may lie outside the subtree looked at
          if (parts[i].comb === '+' || parts[i].comb === '~') break;
        }
        return need;
      };
      /** Looks for the selectors still unmatched in and under `roots`. */
      st.look = (roots) => {
        // what is drawn there and above: a selector needing more cannot match there
        const marks = new Set();
        const mark = (e) => {
          for (const c of e.classList) marks.add('c:' + c.toLowerCase());
          if (e.id) marks.add('i:' + e.id.toLowerCase());
          marks.add('t:' + e.localName.toLowerCase());
        };
        for (const r of roots) {
          for (let a = r; a; a = a.parentElement) mark(a);
          for (const e of r.getElementsByTagName('*')) mark(e);
        }
        for (const [s, need] of st.left) {
          if (!need.every((k) => marks.has(k))) continue;
          let on = false;
          try {
            on = roots.some((r) => r.matches(s) || r.querySelector(s) !== null);
          } catch {}
          if (on) {
            st.hit.add(s);
            st.left.delete(s);
          }
        }
      };
      // A change can make a selector match only on the changed element, below it, or
      // below a later sibling (the selectors carry no pseudo-classes): so only under
      // the parent of a changed element, or under an element whose children changed,
      // is there anything new to find since the last look.
      st.observer = new MutationObserver((records) => {
        const at = new Set();
        for (const r of records) at.add(r.type === 'attributes' ? (r.target.parentElement ?? r.target) : r.target);
        const roots = [...at].filter((e) => {
          if (!e.isConnected || e.nodeType !== 1) return false;
          for (let a = e.parentNode; a; a = a.parentNode) if (at.has(a)) return false;
          return true;
        });
        if (roots.length) st.look(roots);
      });
      return st;
    })());
    let more = false;
    for (const s of bare) {
      if (w.hit.has(s) || w.left.has(s)) continue;
      w.left.set(s, w.need(s));
      // every attribute a selector names is watched too
      for (const [, name] of s.matchAll(/\[\s*([\w-]+)/g)) {
        for (const n of [name, name.toLowerCase()]) if (!w.attrs.has(n)) more = w.attrs.add(n);
      }
    }
    if (more || !w.watching) {
      w.observer.observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: [...w.attrs] });
      w.watching = true;
    }
    w.look([document.documentElement]);
    const out = [...w.hit];
    w.hit.clear();
    return out;
  }, bare);

/** How many of the page's finite animations still run (its infinite ones never end). */
const moving = (page) =>
  page.evaluate(() => document.getAnimations().filter((a) => a.playState === 'running' && Number.isFinite(a.effect?.getComputedTiming().endTime ?? Infinity)).length);

/**
 * Walks `shots` (the screenshot script's screens), then `states`, on one page
 * of `standIn` with its clock held (short-lived layers are read while drawn).
 * Signs in as `email` before the first screen that needs it, or before the
 * states when `signedIn`; with `fx` set, then closes the daily window and puts
 * the effects at that level, where the states before these left them.
 */
export async function walk({ standIn, shots = [], states = [], email, signedIn = false, fx = null }) {
  const { page, errors, context, drawWrites } = await standIn.open({ clock: true, drawWatch: true });
  try {
    const lists = await page.evaluate(sheetSelectorLists);
    // each selector with its pseudo-classes and -elements taken out
    const rules = lists?.flatMap((l) => splitSelectors(l).map((sel) => ({ sel, bare: bareSelector(sel) })));
    const bare = [...new Set((rules ?? []).map((r) => r.bare))];
    const matched = new Set();
    const missed = [];
    // players' names that read alike, with the screen or state they were drawn in
    const names = new Set();
    let at = '';
    const collect = async () => {
      for (const s of await matching(page, bare.filter((s) => !matched.has(s)))) matched.add(s);
      let lines = await namesApart(page);
      if (lines.length) {
        // read in the middle of a motion (a seat's hand-off or shake, a row sliding in), a
        // name is read again once the page is at rest: only what stays so is a fault
        await until(async () => {
          await page.clock.runFor(100);
          return (await moving(page)) === 0;
        }, { what: 'the page at rest' });
        lines = await namesApart(page);
      }
      for (const line of lines) names.add(`${at}: ${line}`);
    };
    const origin = new URL(standIn.url).origin;
    const room = 'C' + Math.random().toString(36).slice(2, 7).toUpperCase().padEnd(5, '0');
    let signed = false;
    const signInOnce = async () => {
      if (!signed) signed = await signIn(page, standIn.ctl, 'en', email);
      if (!signed) throw new Error('the page does not sign in');
    };
    for (const shot of shots) {
      at = shot.name;
      if (shot.signedIn) await signInOnce();
      await shot.go({ page, origin, ctl: standIn.ctl, room, lang: 'en' });
      const drawn = await page.waitForSelector(shot.ready, { state: 'attached', timeout: READY_MS }).then(() => true, () => false);
      if (!drawn) missed.push(shot.name);
      await collect();
    }
    await standIn.ctl('silent', { on: false });
    if (signedIn) await signInOnce();
    if (fx) {
      await load(page, origin);
      await closeDaily(page);
      await page.waitForSelector('.overlay.daily-wrap', { state: 'detached', timeout: READY_MS });
      await page.evaluate(async (level) => {
        __tarn.fxLevel = level;
        (await import('/client/core.js')).applyFx();
      }, fx);
    }
    const walked = [];
    for (const state of states) {
      at = state.name;
      const t0 = performance.now();
      await collect();
      try {
        await state.go({ page, origin, ctl: standIn.ctl, email, collect });
      } catch (e) {
        throw new Error(`state ${state.name}: ${e.message}`, { cause: e });
      }
      await collect();
      walked.push(state.name);
      // where a slow walk spends its time
      console.log(`state ${state.name}: ${((performance.now() - t0) / 1000).toFixed(1)} s`);
    }
    return { rules: rules ?? [], bare, matched, missed, walked, errors: [...errors], wrote: drawWrites(), names: [...names] };
  } finally {
    await context.close();
  }
}

/** Walks shard `id` of SHARDS on a page of its own. */
export function walkShard(standIn, id) {
  const shard = SHARDS[id];
  const states = shard.states.map((name) => STATES.find((s) => s.name === name));
  if (states.includes(undefined)) throw new Error(`a state named in shard ${id} does not exist`);
  if (shard.shots) return walk({ standIn, shots: SHOTS, states, email: 'selectors@test' });
  return walk({ standIn, states, email: `selector-${id}@test`, signedIn: true, fx: shard.fx ?? null });
}

/**
 * A walk file's test: shard `id` walked, its hits left for the judging walk;
 * drawing writes nothing there either, and every state is walked to its end.
 */
export function shardTest(id, what) {
  walking(id);
  const standIn = pageSuite({ args: ['--bot-ms', '0'] });
  test(`the style sheet against ${what}`, async (t) => {
    // a state whose wait never comes fails the walk, naming the state and what it waited for
    const run = await walkShard(standIn, id);
    assert.ok(run.rules.length > 500, `the page loads the style sheet's rules (${run.rules.length})`);
    assert.deepEqual(run.errors, []);
    keepHits(id, run);
    console.log(`${run.matched.size} selectors match in this walk`);
    await t.test('drawing writes no client state in any of these states', () => {
      assert.deepEqual(run.wrote, []);
    });
    await t.test('every state is walked to its end', () => {
      assert.deepEqual(run.walked, SHARDS[id].states);
    });
    await t.test('players\' names tell them apart in every state', () => {
      assert.deepEqual(run.names, []);
    });
  });
}

/** A stamp of what the walks draw and how: the client's code and the walks' own. */
let stamp = null;
function codeStamp() {
  // the code does not change under a running test
  if (stamp) return stamp;
  const files = [
    ...readdirSync(path.join(REPO, 'public'), { recursive: true }).filter((f) => /\.(js|css|html)$/.test(f)).map((f) => path.join('public', f)),
    ...readdirSync(path.join(REPO, 'test', 'browser')).map((f) => path.join('test', 'browser', f)),
    path.join('tools', 'screen-drivers.js'),
  ].sort();
  const h = createHash('sha256');
  for (const f of files) h.update(f).update(readFileSync(path.join(REPO, f)));
  stamp = h.digest('hex');
  return stamp;
}

/** Notes that walk `name` runs in this process: the walk that judges waits for its hits. */
export function walking(name) {
  mkdirSync(HITS, { recursive: true });
  writeFileSync(path.join(HITS, `${name}.running`), String(process.pid));
}

/**
 * Leaves how walk `name` went (a `walk` result) for the judging walk to read,
 * stamped with the code walked.
 */
export function keepHits(name, { matched, walked, missed, errors, wrote, names }) {
  mkdirSync(HITS, { recursive: true });
  const kept = { code: codeStamp(), hits: [...matched], walked, missed, errors, wrote, names };
  writeFileSync(path.join(HITS, `${name}.json`), JSON.stringify(kept));
  rmSync(path.join(HITS, `${name}.running`), { force: true });
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch (e) {
    return e.code === 'EPERM';
  }
};

/**
 * How walk `name` went (its `walk` result, less the rules), once a run of it going
 * on beside this one has ended (a run that died leaves its note behind, but not its
 * process), or once a file of this test run that walks it has done so; null when
 * it left no hits of the code as it is now.
 */
export async function hitsOf(name) {
  const note = path.join(HITS, `${name}.running`);
  const inRun = (process.env.TEST_RUN_FILES ?? '').split('\n').includes(`test/browser/style-selectors-${name}.test.js`);
  // only a guard: the other walk's own waits end it long before
  await until(
    () => {
      let pid = null;
      try {
        pid = Number(readFileSync(note, 'utf8'));
      } catch {
        // not walking now: it has walked, or (in this run) is still to start
        return !inRun || keptHits(name) != null;
      }
      return !alive(pid);
    },
    { ms: 20 * 60_000, what: `the ${name} walk beside this one` },
  );
  return keptHits(name);
}

/** The hits walk `name` left for the code as it is now, else null. */
function keptHits(name) {
  try {
    const kept = JSON.parse(readFileSync(path.join(HITS, `${name}.json`), 'utf8'));
    return kept.code === codeStamp() ? { ...kept, matched: new Set(kept.hits) } : null;
  } catch {
    return null;
  }
}
