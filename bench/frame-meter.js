// The frame meter's reading: requestAnimationFrame timestamps (ms) as frames
// seen, frames dropped (each 16.7 ms interval a frame overran) and the longest.
export function frameFigures(stamps) {
  let dropped = 0;
  let longest = 0;
  for (let i = 1; i < stamps.length; i++) {
    const dt = stamps[i] - stamps[i - 1];
    longest = Math.max(longest, dt);
    dropped += Math.max(0, Math.round(dt / (1000 / 60)) - 1);
  }
  return { frames: stamps.length, dropped, longest };
}
