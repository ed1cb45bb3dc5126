// The effects library as the client imports it (`FX`): the whole runtime and
// every effect, re-exported unchanged.
export * from './fx.js';
