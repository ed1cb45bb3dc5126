import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { STR } from '../../public/i18n.js';

const root = new URL('../../', import.meta.url);
const json = (p) => JSON.parse(readFileSync(new URL(p, root), 'utf8'));
const notes = json('public/changes.json');
const manifest = json('public/app-version.json');

// Versions, dates and the English notes as released (the gift note of 0.2.0 is ours).
const RELEASES = [
  ['0.3.1', '2026-11-22', [
    'Played cards now kick up a puff of smoke when they land.',
    'Look closer at any card',
  ]],
  ['0.3.0', '2026-11-19', [
    'Fire streaks: play with a friend on back-to-back days to build a streak, shown on your Friends screen. If you miss a day, you can keep it once a month.',
    'New background music, plus new sounds for emotes, quick chats, buttons, drawing a card and your turn.',
    'Buttons now tear apart when you press them.',
    'Card effects have a new look: Fireball, Meteor, Cold snap, Ice blast, Blessing of life and more.',
    'How to play now covers team games and the Cold Wave event.',
    'Fixed an effect from a game you had left sometimes showing up in the next one.',
    'The Windows app now starts the music as soon as it opens.',
  ]],
  ['0.2.6', '2026-11-13', []],
  ['0.2.5', '2026-11-13', [
    'The Windows app has a new look for installing and uninstalling, and a Quit button in the top corner.',
  ]],
  ['0.2.4', '2026-11-13', []],
  ['0.2.3', '2026-11-13', []],
  ['0.2.2', '2026-11-13', [
    'Tarn Wick now has a Windows app that updates itself.',
    'In the Windows app you will sign in once and set your language and effects again.',
  ]],
  ['0.2.1', '2026-11-13', []],
  ['0.2.0', '2026-11-13', [
    'Almost the whole game got a UI polish: a new cartoon look with thick outlines, chunky buttons that press down, hand-drawn icons and doodles, and hand-drawn achievement badges.',
    'Smoother, livelier gameplay: sharper card draws, bouncy turn changes, punchier hits, a shuffle animation, and results that slide in.',
    'Cold Wave changed: it no longer freezes a random player each turn. While it is active, every Freeze lasts twice as long.',
    null,
  ]],
  ['0.1.1', '2026-11-11', []],
  ['0.1.0', '2026-11-11', [
    'The Windows app is coming: sign in with Discord or Google through your browser and you land straight back in the game.',
  ]],
];

const parts = (v) => v.split('.').map(Number);
const newer = (a, b) => {
  const [x, y] = [parts(a), parts(b)];
  for (let i = 0; i < 3; i++) if (x[i] !== y[i]) return x[i] > y[i];
  return false;
};

test('release notes: fields, order and English notes word for word', () => {
  assert.deepEqual(Object.keys(notes), ['unreleased', 'releases']);
  assert.deepEqual(notes.unreleased, { en: [], th: [] });
  assert.deepEqual(notes.releases.map((r) => r.v), RELEASES.map(([v]) => v));
  RELEASES.forEach(([v, date, en], i) => {
    const r = notes.releases[i];
    assert.deepEqual(Object.keys(r), ['v', 'date', 'en', 'th'], v);
    assert.equal(r.date, date, v);
    assert.equal(r.en.length, en.length, v);
    en.forEach((s, j) => { if (s !== null) assert.equal(r.en[j], s, `${v} #${j}`); });
  });
});

test('releases run newest first with valid versions and dates', () => {
  const rs = notes.releases;
  for (const r of rs) {
    assert.match(r.v, /^\d+\.\d+\.\d+$/);
    assert.match(r.date, /^\d{4}-\d{2}-\d{2}$/);
    assert.equal(new Date(`${r.date}T00:00:00Z`).toISOString().slice(0, 10), r.date);
  }
  for (let i = 1; i < rs.length; i++) {
    assert.ok(newer(rs[i - 1].v, rs[i].v), `${rs[i - 1].v} after ${rs[i].v}`);
    assert.ok(rs[i - 1].date >= rs[i].date, rs[i].v);
  }
});

test('every release has as many Thai notes as English, all written in Thai', () => {
  for (const r of notes.releases) {
    assert.equal(r.th.length, r.en.length, r.v);
    for (const s of [...r.en, ...r.th]) assert.ok(typeof s === 'string' && s.trim() !== '', r.v);
    for (const s of r.th) assert.match(s, /[\u0E00-\u0E7F]/, s);
  }
  // Card and event names stay English in the Thai notes.
  const th030 = notes.releases.find((r) => r.v === '0.3.0').th;
  for (const name of ['Fireball', 'Meteor', 'Cold snap', 'Ice blast', 'Blessing of life']) {
    assert.ok(th030.some((s) => s.includes(name)), name);
  }
  // Quick chats go by the interface's Thai name.
  assert.ok(th030[1].includes(STR.th.shopPhrases), th030[1]);
});

test('the newest announced release is 0.3.1 and the quiet ones have no notes', () => {
  const announced = notes.releases.filter((r) => r.en.length > 0).map((r) => r.v);
  assert.equal(announced[0], '0.3.1');
  assert.deepEqual(
    notes.releases.filter((r) => r.en.length === 0).map((r) => r.v),
    ['0.2.6', '0.2.4', '0.2.3', '0.2.1', '0.1.1'],
  );
  for (const r of notes.releases.filter((x) => x.en.length === 0)) assert.deepEqual(r.th, [], r.v);
});

test('version manifest: fields, versions and the installer address', () => {
  assert.deepEqual(Object.keys(manifest), ['latest', 'min', 'download']);
  assert.equal(manifest.latest, '0.3.1');
  assert.equal(manifest.min, '0.1.0');
  assert.ok(!newer(manifest.min, manifest.latest));
  assert.equal(manifest.latest, notes.releases[0].v);
  const url = new URL(manifest.download);
  assert.equal(url.protocol, 'https:');
  assert.equal(url.pathname, '/app/Tarn-Wick-Setup.exe');
  assert.equal(url.search + url.hash, '');
});

test('the installer lives on the game\'s own web origin', async () => {
  const { GAME_ORIGIN } = await import('../../public/client/core.js');
  assert.equal(new URL(manifest.download).origin, GAME_ORIGIN);
  const config = readFileSync(new URL('desktop/shell/app_config.hpp', root), 'utf8');
  const host = config.match(/#else[\s\S]*?#define TW_GAME_HOST "([^"]+)"/);
  assert.ok(host, 'production game host in the desktop configuration');
  assert.equal(new URL(manifest.download).host, host[1]);
});

test('latest is the version of this program', () => {
  assert.equal(manifest.latest, json('package.json').version);
  const config = new URL('desktop/shell/app_config.hpp', root);
  assert.ok(existsSync(config), 'desktop configuration');
  const m = readFileSync(config, 'utf8').match(/\bVERSION\s*=\s*"([^"]+)"/);
  assert.ok(m, 'VERSION in the desktop configuration');
  assert.equal(manifest.latest, m[1]);
});
