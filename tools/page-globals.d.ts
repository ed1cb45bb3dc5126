// What the game page and the test pages put on `window` for the tests, the
// benches and the tools that drive them in chromium (their page.evaluate
// bodies run there).
import type * as Core from '../public/client/core.js';

declare global {
  // the client's state, kept on the page in tests and benches (client/core.js)
  var __tarn: typeof Core.S;
  // the choreography test page (test/browser/choreography-page.js)
  var S: typeof Core.S;
  var C: any;
  var setTable: (before: any, opts?: any) => void;
  var applyState: (state: any, log: any[]) => void;
  // the effects test page (test/pages/fx-page.js)
  var FX: any;
  var rec: any;
  var reset: () => void;
  var sleep: (ms: number) => Promise<void>;
  var ready: boolean;
  // the lag bench's notes of arrivals, drawings and long tasks (bench/lag.js)
  var __lag: any;
  interface Window {
    __drawn: number;
    __onDrawn: (() => void) | null;
    __shown: any;
    __titleAt: number;
    __html: any;
    __dials: any[];
    __closes: any[];
    __bridgeCalls: any[];
    __releaseVersion: (() => void) | undefined;
    __TARN_APP: any;
    __TARN_BRIDGE: any;
    __f: any;
    __rec: any;
    __fxStarted: any;
    __sent: any[];
    __pageCost: { tasks: PerformanceEntry[]; frames: PerformanceEntry[] };
    axe: any;
  }
}
