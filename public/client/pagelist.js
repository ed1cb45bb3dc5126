// The menu pages that have paths of their own, in order. A module of its
// own, with no imports, so the web host can read the list without loading
// the client.
export const PAGES = ['shop', 'decks', 'inventory', 'profile', 'friends', 'quests', 'privacy', 'terms'];

// The pages drawn by a part loaded on first need (parts.js), by the part's name.
export const PAGE_PARTS = { shop: 'pages', decks: 'pages', profile: 'pages', friends: 'pages', quests: 'pages' };
