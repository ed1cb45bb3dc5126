// The menu pages that have paths of their own, in order, each with the name
// of the part that draws it when that part is loaded on first need
// (parts.js), else null: one row per page. A module of its own, with no
// imports, so the web host can read the list without loading the client.
/** @type {Object<string, string|null>} */
export const PAGE_LIST = {
  shop: 'pages',
  decks: 'pages',
  inventory: null,
  profile: 'pages',
  friends: 'pages',
  quests: 'pages',
  privacy: null,
  terms: null,
};

export const PAGES = Object.keys(PAGE_LIST);

/** The pages drawn by a part loaded on first need, by the part's name. */
/** @type {Object<string, string>} */
export const PAGE_PARTS = Object.fromEntries(Object.entries(PAGE_LIST).filter(([, name]) => name != null));
