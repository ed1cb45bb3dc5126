import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { GLOSSARY_TH, GLOSSARY_TH_KEEP } from './glossary-th.js';
import { STR, logLine } from '../../public/i18n.js';

const FILES = ['public/i18n.js', 'public/cardtext.js', 'public/legal.js', 'public/changes.json', 'public/game/cosmetics.js'];
const root = new URL('../../', import.meta.url);
const source = (f) => {
  let s = readFileSync(new URL(f, root), 'utf8');
  for (const k of GLOSSARY_TH_KEEP) s = s.split(k).join('');
  return s;
};

test('the Thai texts use the glossary words, not the ones it replaces', () => {
  const found = [];
  for (const f of FILES) {
    const s = source(f);
    for (const row of GLOSSARY_TH) {
      for (const a of row.avoid) {
        if (a.except?.includes(f)) continue;
        if (s.includes(a.text)) found.push(`${f}: "${a.text}" (${row.idea} → ${row.use})`);
      }
    }
  }
  assert.deepEqual(found, []);
});

test('an exception keeps its word where it means something else', () => {
  // Legal losses stay ความเสียหาย; if this fails the exception is stale.
  assert.ok(readFileSync(new URL('public/legal.js', root), 'utf8').includes('ความเสียหาย'));
});

test('the glossary words are the ones the texts say', () => {
  const th = STR.th;
  const cases = [
    [th.deck, 'กองจั่ว'],
    [th.attacked('Ann', 'Fireball'), 'Ann ใช้ Fireball ใส่คุณ'],
    [th.nopeChance('Ann', 'Heal'), 'Ann ใช้ Heal'],
    [logLine('th', { k: 'freeze', p: 0 }, () => 'Ann'), 'Ann โดนแช่แข็ง'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
  assert.match(th.guestNote, /เกสต์/);
  assert.equal(th.signIn, 'เข้าสู่ระบบ');
});

test('every glossary row names its word and what it replaces', () => {
  for (const row of GLOSSARY_TH) {
    assert.ok(row.use && row.idea, JSON.stringify(row));
    assert.ok(row.avoid.length > 0 && row.avoid.every((a) => a.text.trim()), row.idea);
  }
});
