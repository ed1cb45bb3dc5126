// The hooks that app.js does not wire yet. A screen's change that wires one
// removes its name here; the list shrinks to empty.
export const UNWIRED = [
];
