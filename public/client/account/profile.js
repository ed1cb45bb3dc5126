// Names and the account: the name to show, the showcase of a card, the
// one-time name prompt (its own root), the rename check of the profile
// editor (fee, counter, Save) and its save, and deleting the account. The
// editor's markup is the inventory root's.
import { S, t, esc } from '../core.js';
import { clearView } from '../view.js';
import { hooks } from '../hooks.js';
import { ROOTS } from '../roots.js';
import { toast } from '../notices.js';
import { socialSend } from '../protocol.js';
import { setName, deleteAccount as postDelete } from '../api.js';
import { signOut } from '../auth.js';
import { avatar } from '../faces.js';
import { NAME_PRICE } from '../../game/cosmetics.js';
import { NAME_MAX, cleanName, clip, nameLength } from '../../game/names.js';
import { focusWhenShown } from '../sheet.js';

/** The account page's delete box, asked for. */
export function askDelete() {
  S.profileEdit = { ...(S.profileEdit ?? {}), deleting: true };
}

/** The delete box folded (the general close, through the `closed` hook). */
export function foldDelete() {
  if (S.profileEdit?.deleting) S.profileEdit.deleting = false;
}

/** Nothing of the account page open (signed out, or another page). */
export function dropProfileEdit() {
  S.profileEdit = null;
}

/**
 * Keeps a name field at NAME_MAX code points, cut after a whole character as
 * drawn. The field has no `maxlength`: that counts UTF-16 units, which would
 * cut an emoji name at 8 and an emoji sequence in two.
 */
export function clampName(el) {
  if (!el || nameLength(el.value) <= NAME_MAX) return;
  el.value = clip(el.value);
}

/** The name to show for this player. */
export function accountName() {
  return S.me?.name || S.name || 'Player';
}

const crystal = () => '<img class="ico crystal" src="/currency/crystal.webp" alt="" aria-hidden="true">';

/**
 * The editor's rename check, in place (no redraw): the fee line, the
 * counter and Save. Runs after each draw of the editor and on each keystroke.
 * Answers {fresh, free, short} for the typed name.
 */
export function nameState(root = ROOTS.emotes) {
  const a = S.avatarPick;
  if (!a || !root) return null;
  const field = /** @type {HTMLInputElement|null} */ (root.querySelector('#epname'));
  const typed = field ? field.value : a.name;
  const name = cleanName(typed);
  const current = S.me?.name || '';
  const fresh = Boolean(a.naming) && name !== '' && name !== current;
  const free = Boolean(S.me?.freeRename);
  const coins = Number(S.me?.coins) || 0;
  const short = fresh && !free && coins < NAME_PRICE;
  const fee = root.querySelector('.ep-fee');
  if (fee) {
    if (short) fee.innerHTML = `<span class="warn-text">${esc(t('needCoins', NAME_PRICE))}</span>`;
    else {
      const price = free ? `<s>${crystal()}${NAME_PRICE}</s> <b>0</b>` : `${crystal()}${NAME_PRICE}`;
      const tail = free ? esc(t('firstFree')) : esc(t('balanceLabel', coins));
      fee.innerHTML = `${esc(t('costLabel'))} ${price} · ${tail}`;
    }
    fee.classList.toggle('bad', short);
  }
  const count = root.querySelector('.ep-count');
  if (count) count.textContent = `${nameLength(typed)}/${NAME_MAX}`;
  const save = /** @type {HTMLButtonElement|null} */ (root.querySelector('[data-act="profileSave"]'));
  if (save) {
    save.textContent = t('saveBtn') + (fresh ? ` · ${free ? 0 : NAME_PRICE}` : '');
    save.disabled = short || (Boolean(a.naming) && name === '');
  }
  return { fresh, free, short };
}

/**
 * The editor's Save: a new name first (its errors say why and stop), then
 * a changed avatar; friends are told, the editor closes. `equipAvatar` saves
 * the avatar (the editor's own), answering whether it went through; `close`
 * closes the editor (its own too) and draws it closed.
 */
export async function saveProfile(equipAvatar, close) {
  const a = S.avatarPick;
  if (!a || !S.me || S.saving) return;
  S.saving = true;
  try {
    if (a.naming) {
      const name = cleanName(a.name);
      if (nameLength(name) > NAME_MAX) return;
      if (name && name !== S.me.name) {
        const ans = await setName(name);
        if (!ans || ans.error) {
          const e = ans?.error;
          toast(e === 'coins' ? t('notEnough') : e === 'unavailable' ? t('accountDown') : t('needName'));
          return;
        }
        toast(t('nameSaved'));
      }
    }
    const current = typeof S.me?.equipped?.avatar === 'string' ? S.me.equipped.avatar : null;
    if (a.id !== current && !(await equipAvatar(a.id))) return;
    socialSend({ t: 'changed' });
    close();
    hooks.render();
  } finally {
    S.saving = false;
  }
}

/** The delete form's submit: only the exact word DELETE removes the account. */
export async function deleteAccount(word) {
  if (word !== 'DELETE' || !S.me) return false;
  const ans = await postDelete();
  if (!ans || ans.error) {
    toast(t('accountDown'));
    return false;
  }
  signOut();
  S.profileEdit = null;
  clearView();
  toast(t('deleted'));
  hooks.render();
  return true;
}

// ── The name prompt ────────────────────────────────────────────────────────
// Opened by the account load for an account without a name (api.js). It has
// no close: the only way out is choosing a name.

/** The equipped avatar of the account, or undefined. */
const equippedAvatar = () => (typeof S.me?.equipped?.avatar === 'string' ? S.me.equipped.avatar : undefined);

const askFace = (name) => avatar(name || 'Player', 84, equippedAvatar());

/** Opens the name prompt with `name` in its field. */
export function openNameAsk(name) {
  S.nameAsk = { name, offered: name };
  renderNameAsk();
}

/** Draws the name prompt into its root, or empties it (no prompt or no account). */
export function renderNameAsk() {
  const root = ROOTS.nameAsk;
  if (!root) return;
  const ask = S.nameAsk;
  if (!ask || !S.me) {
    if (root.innerHTML) root.innerHTML = '';
    return;
  }
  const settled = root.childElementCount > 0 ? ' settled' : '';
  const name = String(ask.name ?? '');
  root.innerHTML =
    `<div class="overlay name-ask-overlay${settled}">` +
    '<form class="sheet name-ask" data-form="nameAsk" role="dialog" aria-modal="true" aria-labelledby="name-ask-title">' +
    `<div class="name-ask-av">${askFace(name)}</div>` +
    `<h2 id="name-ask-title">${esc(t('nameAskTitle'))}</h2>` +
    `<label for="askname">${esc(t('nameAskQ'))}</label>` +
    '<div class="name-ask-field">' +
    `<input id="askname" name="askname" value="${esc(name)}" autocomplete="off" spellcheck="false" enterkeyhint="done">` +
    `<span class="name-ask-count" aria-hidden="true">${nameLength(name)} / ${NAME_MAX}</span></div>` +
    `<button class="btn primary" type="submit"${ask.saving ? ' disabled' : ''}>${esc(t('nameAskGo'))}</button>` +
    '</form></div>';
  if (ask.saving) return;
  const field = /** @type {HTMLInputElement|null} */ (root.querySelector('#askname'));
  if (field) {
    focusWhenShown(field);
    // the offered name, untouched, is selected, so typing replaces it instead of adding to it
    const end = field.value.length;
    field.setSelectionRange(name === ask.offered ? 0 : end, end);
  }
}

/** Typing: the kept name, the counter and (without an equipped avatar) the face, without a redraw. */
function onAskInput(e) {
  const el = e.target;
  if (!S.nameAsk || !(el instanceof HTMLInputElement) || el.id !== 'askname') return;
  if (!e.isComposing) clampName(el);
  S.nameAsk.name = el.value;
  const root = ROOTS.nameAsk;
  const count = root?.querySelector('.name-ask-count');
  if (count) count.textContent = `${nameLength(el.value)} / ${NAME_MAX}`;
  const face = root?.querySelector('.name-ask-av');
  if (face && !equippedAvatar()) face.innerHTML = askFace(el.value);
}

/** The prompt's submit: the cleaned name goes to the server; the answer becomes the account. */
export async function submitNameAsk() {
  const ask = S.nameAsk;
  if (!ask || !S.me || ask.saving) return false;
  const field = /** @type {HTMLInputElement|null} */ (ROOTS.nameAsk?.querySelector('#askname'));
  if (field) ask.name = field.value;
  const name = cleanName(ask.name);
  if (!name || nameLength(name) > NAME_MAX) {
    toast(t('needName'));
    return false;
  }
  ask.saving = true;
  renderNameAsk();
  const ans = await setName(name);
  if (!ans || ans.error) {
    if (S.nameAsk === ask) ask.saving = false;
    renderNameAsk();
    toast(ans?.error === 'unavailable' ? t('accountDown') : t('needName'));
    return false;
  }
  // setName made the answer the account: its name is now the stored player name
  S.nameAsk = null;
  renderNameAsk();
  socialSend({ t: 'changed' });
  toast(t('nameSaved'));
  if (!S.room) hooks.render();
  return true;
}

let asking = false;

/** The prompt root's own listeners: its root lives outside #app (app.js, once). */
export function startNameAsk() {
  const root = ROOTS.nameAsk;
  if (asking || !root) return;
  asking = true;
  root.addEventListener('input', onAskInput);
  root.addEventListener('submit', (e) => {
    e.preventDefault();
    submitNameAsk().catch((err) => console.error(err));
  });
}
