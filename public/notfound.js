// The not-found page: the game's stored language and effects level, and the
// card in the "0" that flips to a random front.
const FRONTS = ['fireball', 'meteor', 'iceblast', 'coldsnap', 'steal', 'snipe', 'arrowrain', 'heal', 'mirror', 'barrier', 'chrono', 'reckless'];
const SWAP_MS = 300; // the flip back has hidden the front by then

function read(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

const root = document.documentElement;
const level = read('tw.fx') === 'off' ? 'off' : read('tw.fxLevel');
// the game's classes for the level: off is calm; potato keeps the flip but not the float
if (level === 'off') root.classList.add('calm');
if (level === 'potato') root.classList.add('potato');

if (read('tw.lang') === 'th') {
  root.lang = 'th';
  document.title = 'ไม่พบหน้านี้ · Tarn Wick';
  for (const el of document.querySelectorAll('[data-th]')) el.textContent = el.getAttribute('data-th');
  for (const el of document.querySelectorAll('[data-th-label]')) el.setAttribute('aria-label', el.getAttribute('data-th-label'));
}

const card = document.getElementById('card');
const front = /** @type {HTMLImageElement} */ (document.getElementById('front'));
let shown = '';

function pickFront() {
  const others = FRONTS.filter((k) => k !== shown);
  shown = others[Math.floor(Math.random() * others.length)];
  front.src = `/cards/${shown}.webp`;
}

pickFront();
/** @type {ReturnType<typeof setTimeout>|undefined} */
let swap;
card.addEventListener('click', () => {
  const up = card.classList.toggle('flipped');
  clearTimeout(swap);
  if (!up) swap = setTimeout(pickFront, SWAP_MS);
});
