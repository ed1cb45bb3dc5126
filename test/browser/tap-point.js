// A tap that keeps nothing of the page alive. Playwright's click holds its
// element through handles in the DevTools session while it acts, and a click
// cut short by its time-out in the wrong moment never lets them go: the
// element, and the sheet or table around it, stay alive long after the page
// removed them. Here the element is found and measured inside the page, only
// its point comes back, and the press goes to that point.

/**
 * Taps the `nth` element matching the CSS selector `sel` once it is there,
 * visible, enabled, standing still and on top at the point to tap: its centre,
 * or `position` from its top left corner. Looks for at most `frames` frames;
 * answers whether it tapped.
 * @param {import('playwright-core').Page} page
 * @param {string} sel
 * @param {{nth?: number, position?: {x: number, y: number} | null, frames?: number}} [opts]
 */
export async function tapPoint(page, sel, { nth = 0, position = null, frames = 120 } = {}) {
  const point = await page.evaluate(
    async ({ sel, nth, position, frames }) => {
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      let last = null;
      for (let i = 0; i < frames; i++, await frame()) {
        const el = document.querySelectorAll(sel)[nth];
        if (el == null || el.matches(':disabled') || el.closest('[aria-disabled="true"]') != null) {
          last = null;
          continue;
        }
        let box = el.getBoundingClientRect();
        if (box.width === 0 || box.height === 0 || !el.checkVisibility({ visibilityProperty: true })) {
          last = null;
          continue;
        }
        if (box.top < 0 || box.left < 0 || box.bottom > innerHeight || box.right > innerWidth) {
          el.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
          box = el.getBoundingClientRect();
        }
        // still, as a sheet that slid in: the same box two frames running
        const still = last != null && ['x', 'y', 'width', 'height'].every((k) => last[k] === box[k]);
        last = box;
        if (!still) continue;
        const x = box.x + (position ? position.x : box.width / 2);
        const y = box.y + (position ? position.y : box.height / 2);
        // what a finger there would touch: the element, or inside it (not a layer over it)
        const own = el.closest('button, a, label') ?? el;
        if (own.contains(document.elementFromPoint(x, y))) return { x, y };
      }
      return null;
    },
    { sel, nth, position, frames },
  );
  if (point == null) return false;
  await page.mouse.click(point.x, point.y);
  return true;
}
