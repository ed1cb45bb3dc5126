// The keyed patch alone, under rules a test names: before and after markup,
// then what must hold (the same element kept, the mutations it cost, what the
// rules were asked). The table's own rules are render.test.js's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageSuite } from './harness.js';
import { installMorphProbe } from './morph-probe.js';

const standIn = pageSuite({ reset: false });

// Runs in the page: patches a scratch box from `before` to each of `steps`
// under the test rules, noting the probed elements first.
async function run(page, cases) {
  await page.evaluate(installMorphProbe);
  return page.evaluate(async (cases) => {
    const { morph } = await import('/client/morph.js');
    const out = [];
    for (const c of cases) {
      const asked = { enter: 0, hold: 0 };
      // identity: tag and `data-k`; `.keep` is left alone; a `.frozen` element
      // keeps its content and only takes `data-v`; `.deep` is walked even when equal
      const rules = {
        key: (n) => (n.nodeType === 1 && n.hasAttribute('data-k') ? `${n.tagName}:${n.getAttribute('data-k')}` : null),
        kept: (n) => n.nodeType === 1 && n.classList.contains('keep'),
        hold: (old, n) => {
          asked.hold++;
          if (!old.classList.contains('frozen')) return false;
          const v = n.getAttribute('data-v');
          if (v != null && old.getAttribute('data-v') !== v) old.setAttribute('data-v', v);
          return true;
        },
        walkEqual: (n) => n.classList.contains('deep'),
        enter: () => void asked.enter++,
      };
      out.push({ name: c.name, ...__morphProbe(c, morph, rules), asked });
    }
    return out;
  }, cases);
}

const entry = (i) => `<li class="e${i % 3}">entry ${i}</li>`;
const list = (n) => `<ol>${Array.from({ length: n }, (_, i) => entry(i)).join('')}</ol>`;
const keyedList = (n, gone = -1) => `<ol>${Array.from({ length: n }, (_, i) => (i === gone ? '' : `<li data-k="${i}">entry ${i}</li>`)).join('')}</ol>`;

const CASES = [
  {
    name: 'nothing changed: no mutation, nothing entered',
    before: '<div data-k="1"><b>a</b></div><p>text</p><!-- note -->',
    steps: ['<div data-k="1"><b>a</b></div><p>text</p><!-- note -->'],
    probe: { div: 'div', b: 'b' },
    want: { mutations: 0, kept: { div: 'kept', b: 'kept' }, asked: { enter: 0, hold: 2 } },
  },
  {
    name: 'keyed elements, key 0 included, follow a reorder and keep their inner nodes',
    before: '<i data-k="0">a<b>x</b></i><i data-k="7">b</i>',
    steps: ['<i data-k="7">b</i><i data-k="0" class="on">a<b>x</b></i>'],
    probe: { k0: '[data-k="0"]', k7: '[data-k="7"]', b: 'b' },
    want: { kept: { k0: 'kept', k7: 'kept', b: 'kept' }, asked: { enter: 0 } },
  },
  {
    name: 'the same key on another tag is another element',
    before: '<div data-k="2">x</div>',
    steps: ['<button data-k="2">x</button>'],
    probe: { old: 'div', now: 'button' },
    want: { kept: { old: 'gone', now: 'new' }, asked: { enter: 1 } },
  },
  {
    name: 'unkeyed nodes pair by type, name and first class',
    before: '<p class="a">one</p><div class="b">two</div>',
    steps: ['<div class="b">two!</div><p class="a">one</p><span>three</span><p class="c">four</p>'],
    probe: { p: 'p.a', div: 'div', span: 'span', c: 'p.c' },
    want: { kept: { p: 'kept', div: 'kept', span: 'new', c: 'new' }, asked: { enter: 2 } },
  },
  {
    name: 'a text node takes the new text in place',
    before: '<p>old words</p>',
    steps: ['<p>new words</p>'],
    probe: { p: 'p' },
    want: { mutations: 1, kept: { p: 'kept' } },
  },
  {
    name: 'attributes follow: added, changed and removed',
    before: '<div data-k="1" class="a" title="t" hidden></div>',
    steps: ['<div data-k="1" class="b" aria-label="x"></div>'],
    probe: { d: 'div' },
    want: { kept: { d: 'kept' } },
  },
  {
    name: 'a kept node is never paired, moved away or removed, and stays after the patched children',
    before: '<div data-k="1"><span>a</span></div>',
    live: { at: '[data-k="1"]', where: 'afterbegin', html: '<i class="keep">fx</i>' },
    steps: ['<div data-k="1"><span>b</span><em>c</em></div>', '<div data-k="1"><span>d</span></div>'],
    probe: { fx: '.keep', d: '[data-k="1"]' },
    want: { html: '<div data-k="1"><span>d</span><i class="keep">fx</i></div>', kept: { fx: 'kept', d: 'kept' } },
  },
  {
    name: 'an earlier element with a repeated key is dropped, not left behind',
    before: '<i data-k="3">x</i><i data-k="3">y</i>',
    steps: ['<i data-k="3">z</i>'],
    want: { html: '<i data-k="3">z</i>' },
  },
  {
    name: 'old nodes not taken go, keyed and loose',
    before: '<i data-k="1">a</i><p>b</p><i data-k="2">c</i>',
    steps: ['<i data-k="2">c</i>'],
    probe: { two: '[data-k="2"]' },
    want: { kept: { two: 'kept' } },
  },
  {
    name: 'an element the rules hold keeps its content; only what the rule writes follows',
    before: '<div data-k="d" class="frozen" data-v="1"><b>inside</b></div>',
    steps: ['<div data-k="d" class="frozen" data-v="2"><b>changed</b></div>'],
    probe: { d: '.frozen', b: 'b' },
    want: { html: '<div data-k="d" class="frozen" data-v="2"><b>inside</b></div>', mutations: 1, kept: { d: 'kept', b: 'kept' } },
  },
  {
    name: 'an equal element is skipped unless the rules ask for a walk into it',
    before: '<div class="deep"><p class="frozen">x</p></div><div class="flat"><p class="frozen">x</p></div>',
    steps: ['<div class="deep"><p class="frozen">x</p></div><div class="flat"><p class="frozen">x</p></div>'],
    want: { mutations: 0, asked: { enter: 0, hold: 3 } },
  },
  {
    name: 'a node that goes from the middle costs its removal: the nodes after it stay where they stand',
    before: '<header>h</header><div class="banner">b</div><section class="opps"><i>x</i></section><aside class="log">l</aside>',
    steps: ['<header>h</header><section class="opps"><i>x</i></section><aside class="log">l</aside>'],
    probe: { opps: '.opps', log: '.log' },
    want: { mutations: 1, kept: { opps: 'kept', log: 'kept' } },
  },
  {
    name: 'a 1000-entry keyed list that loses its second entry costs one removal',
    before: keyedList(1000),
    steps: [keyedList(1000, 1)],
    probe: { first: 'li', last: 'li:last-child' },
    want: { mutations: 1, kept: { first: 'kept', last: 'kept' } },
  },
  {
    name: 'a 1000-entry list that gains an entry costs one insertion',
    before: list(1000),
    steps: [list(1001)],
    probe: { first: 'li', last: 'li:last-child' },
    want: { mutations: 1, kept: { first: 'kept', last: 'new' } },
  },
];

test('morph under rules passed in: keys, kinds, kept, held and walked nodes', async () => {
  const { page, context, errors } = await standIn.open();
  const got = await run(page, CASES);
  for (const [i, c] of CASES.entries()) {
    const r = got[i];
    // the result equals the new markup, apart from what the rules keep or hold
    assert.equal(r.html, c.want.html ?? c.steps.at(-1), c.name);
    if ('mutations' in c.want) assert.equal(r.mutations, c.want.mutations, c.name);
    if (c.want.kept) assert.deepEqual(r.kept, c.want.kept, c.name);
    for (const [k, v] of Object.entries(c.want.asked ?? {})) assert.equal(r.asked[k], v, `${c.name}: ${k}`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});
