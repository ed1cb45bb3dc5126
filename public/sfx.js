// The sound set. Until the sounds are built every sound is silent.

export function makeSfx(isMuted, volume = () => 1) {
  return new Proxy({}, { get: (o, k) => (k === 'then' ? undefined : () => {}) });
}
