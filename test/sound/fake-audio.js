// A recording stand-in for Web Audio and fetch: every node made, its settings,
// connections and parameter automation, on a clock the test sets.

class Param {
  constructor(value = 0) {
    this.value = value;
    this.events = [];
  }
  setValueAtTime(v, t) {
    this.events.push(['set', v, t]);
    return this;
  }
  exponentialRampToValueAtTime(v, t) {
    if (!(v > 0)) throw new RangeError('exponential ramp to a value that is not positive');
    this.events.push(['exp', v, t]);
    return this;
  }
  linearRampToValueAtTime(v, t) {
    this.events.push(['lin', v, t]);
    return this;
  }
}

class Node {
  constructor(ctx, kind) {
    this.context = ctx;
    this.kind = kind;
    this.outs = [];
    ctx.nodes.push(this);
  }
  connect(n) {
    this.outs.push(n);
    return n;
  }
  disconnect() {
    this.outs = [];
    this.disconnected = true;
  }
}

class Source extends Node {
  start(when = 0, offset = 0) {
    if (this.started) throw new Error('started twice');
    this.started = { when, offset, now: this.context.currentTime };
  }
  stop(when = 0) {
    if (!this.started) throw new Error('stopped before it started');
    this.stopped = { when, now: this.context.currentTime };
  }
}

export class FakeBuffer {
  constructor(channels, length, rate) {
    this.numberOfChannels = channels;
    this.length = length;
    this.sampleRate = rate;
    this.duration = length / rate;
    this.data = Array.from({ length: channels }, () => new Float32Array(length));
  }
  getChannelData(i) {
    return this.data[i];
  }
}

/**
 * Installs a fake AudioContext on globalThis; `audio.contexts` lists every
 * context made. `decode(bytes)` answers decodeAudioData (a buffer or a throw).
 */
export function installAudio({ state = 'suspended', sampleRate = 48000, decode } = {}) {
  const audio = { contexts: [] };
  class FakeContext {
    constructor() {
      this.state = state;
      this.sampleRate = sampleRate;
      this.currentTime = 0;
      this.nodes = [];
      this.resumes = 0;
      this.destination = new Node(this, 'destination');
      audio.contexts.push(this);
    }
    resume() {
      this.resumes++;
      this.state = 'running';
      return Promise.resolve();
    }
    suspend() {
      this.suspends = (this.suspends ?? 0) + 1;
      this.state = 'suspended';
      return Promise.resolve();
    }
    close() {
      this.state = 'closed';
      return Promise.resolve();
    }
    createGain() {
      const n = new Node(this, 'gain');
      n.gain = new Param(1);
      return n;
    }
    createDynamicsCompressor() {
      const n = new Node(this, 'compressor');
      Object.assign(n, { threshold: new Param(-24), knee: new Param(30), ratio: new Param(12),
        attack: new Param(0.003), release: new Param(0.25) });
      return n;
    }
    createWaveShaper() {
      const n = new Node(this, 'shaper');
      n.curve = null;
      n.oversample = 'none';
      return n;
    }
    createBiquadFilter() {
      const n = new Node(this, 'filter');
      Object.assign(n, { type: 'lowpass', frequency: new Param(350), Q: new Param(1), gain: new Param(0) });
      return n;
    }
    createOscillator() {
      const n = new Source(this, 'osc');
      n.type = 'sine';
      n.frequency = new Param(440);
      return n;
    }
    createBufferSource() {
      const n = new Source(this, 'src');
      Object.assign(n, { buffer: null, loop: false, loopStart: 0, loopEnd: 0 });
      return n;
    }
    createBuffer(channels, length, rate) {
      return new FakeBuffer(channels, length, rate);
    }
    decodeAudioData(bytes) {
      return Promise.resolve().then(() => (decode ? decode(bytes) : new FakeBuffer(2, 24000, this.sampleRate)));
    }
  }
  globalThis.AudioContext = FakeContext;
  return audio;
}

export function removeAudio() {
  delete globalThis.AudioContext;
}

/**
 * Installs a fake fetch that records each address; `answer(url)` gives the
 * response (default: 200 with a few bytes), or throws for a network failure.
 */
export function installFetch(answer) {
  const calls = [];
  globalThis.fetch = async (url) => {
    calls.push(String(url));
    const a = answer ? await answer(String(url)) : { status: 200 };
    const bytes = a.bytes ?? new Uint8Array([1, 2, 3]);
    return { ok: a.status >= 200 && a.status < 300, status: a.status, arrayBuffer: async () => bytes.buffer.slice(0) };
  };
  return calls;
}

/** Lets pending promise callbacks (fetches, decodes) run. */
export async function settle(rounds = 5) {
  for (let i = 0; i < rounds; i++) await new Promise((r) => setImmediate(r));
}

/**
 * Every sound part scheduled on a context, as the test reads it back:
 * oscillators and noise sources with their filter and envelope, from the
 * `from`th node made. A source never connected (made ahead, or readying the
 * context) is no part.
 */
export function parts(ctx, from = 0) {
  const out = [];
  for (const n of ctx.nodes.slice(from)) {
    if (!n.outs.length) continue;
    if (n.kind === 'osc') {
      const g = n.outs[0];
      out.push({ kind: 'tone', wave: n.type, ...freq(n.frequency), ...env(g), stop: n.stopped?.when, start: n.started?.when, node: n });
    } else if (n.kind === 'src' && n.buffer && n.loop && n.buffer.length === Math.round(ctx.sampleRate) && n.buffer.numberOfChannels === 1) {
      const f = n.outs[0];
      const g = f.outs[0];
      out.push({ kind: 'noise', type: f.type, q: f.Q.value, ...freq(f.frequency), ...env(g), stop: n.stopped?.when,
        start: n.started?.when, offset: n.started?.offset, node: n });
    }
  }
  return out;
}

function freq(p) {
  const [set, ramp] = p.events;
  return { f: set?.[1], at: set?.[2], to: ramp?.[1], glideEnd: ramp?.[2] };
}

// The envelope: [start 0.0001, up to peak at rise, down to 0.0001 at end].
function env(g) {
  const [a, up, down] = g.gain.events;
  return { floor: [a[1], down[1]], peak: up[1], rise: up[2] - a[2], end: down[2], envStart: a[2], into: g.outs[0] };
}
