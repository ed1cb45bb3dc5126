// Every screen's tables for the input listeners, in lists that app.js hands
// to `startInput`: named actions (`ACTS`), list box picks (`PICKS`), form
// submits (`FORMS`) and live fields (`INPUTS`). Kept apart from input.js so
// that screens may import its helpers without a circle; a new screen adds one
// import and one row. No module writes into another's table. A screen loaded
// on first need brings its tables when its part arrives (app.js, `addTables`).
import { ACTS as ROUTE_ACTS } from './routes.js';
import { ACTS as TITLE_ACTS } from './screens/title.js';
import { ACTS as DESKTOP_ACTS } from './desktop.js';
import { ACTS as CHAT_ACTS } from './screens/chat.js';
import { ACTS as INVENTORY_ACTS } from './account/inventory.js';
import { ACTS as QUESTS_ACTS } from './account/quests.js';
import { ACTS as WHATSNEW_ACTS } from './account/whatsnew.js';
import { ACTS as SETTINGS_ACTS } from './account/settings.js';
import { ACTS as PARTY_ACTS } from './social/party.js';
import { ACTS as CORNER_ACTS } from './account/corner.js';
import { ACTS as LISTBOX_ACTS } from './listbox.js';
import { ACTS as PARTS_ACTS } from './parts.js';

/** @type {Array<[string, Object<string, (el: HTMLElement, e: Event) => any>]>} */
export const SCREEN_ACTS = [
  ['routes', ROUTE_ACTS],
  ['title', TITLE_ACTS],
  ['desktop', DESKTOP_ACTS],
  ['chat', CHAT_ACTS],
  ['inventory', INVENTORY_ACTS],
  ['quests', QUESTS_ACTS],
  ['whatsnew', WHATSNEW_ACTS],
  ['settings', SETTINGS_ACTS],
  ['party', PARTY_ACTS],
  ['corner', CORNER_ACTS],
  ['listbox', LISTBOX_ACTS],
  ['parts', PARTS_ACTS],
];

/** What each kind of list box does when an option is picked. */
/** @type {Array<[string, Object<string, Function>]>} */
export const SCREEN_PICKS = [];

/** Form submits by `data-form`. */
/** @type {Array<[string, Object<string, Function>]>} */
export const SCREEN_FORMS = [];

/** Live fields by id. */
/** @type {Array<[string, Object<string, Function>]>} */
export const SCREEN_INPUTS = [];
