// The menu pages that have paths of their own, in order. A module of its
// own, with no imports, so the web host can read the list without loading
// the client.
export const PAGES = ['shop', 'decks', 'inventory', 'profile', 'friends', 'quests', 'privacy', 'terms'];
