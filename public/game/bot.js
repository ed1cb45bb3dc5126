// Computer players in four styles. A bot sees only its own seat's view, like
// a human, and draws every random choice from the `rnd` it is given, so a
// holder that passes a seeded function gets repeatable games.
import { CARDS, CARD_RULES, HAND_MAX, rivals, tauntFor } from './engine.js';

export const STYLES = ['brute', 'turtle', 'tarn', 'nomercy'];
export const BOT_NAMES = ['Varorad', 'Vex', 'Pip', 'Mortar', 'Fizz', 'Bramble', 'Sootie', 'Knack'];
export const GUARD = { voidshield: 6, mirror: 5, protection: 5, barrier: 4, ensnare: 2, freezecharm: 2, snipe: 1 };
export const DISRUPT = ['steal', 'arrowrain', 'coldsnap', 'iceblast', 'snipe', 'reckless'];

const DISRUPT_SET = new Set(DISRUPT);
const PICKS = new Set(['spellstrike', 'blessing', 'iceblast', 'barrier', 'mirror']);
const AGGRESSION = { brute: 10, turtle: 5, tarn: 7 };
const NOISE = { brute: 4, turtle: 0, tarn: 3 };

const card = key => (typeof key === 'string' && Object.hasOwn(CARDS, key) ? CARDS[key] : null);
const guardOf = key => (Object.hasOwn(GUARD, key) ? GUARD[key] : 0);
const handCount = p => (Array.isArray(p.hand) ? p.hand.length : p.hand || 0);
const hasField = p => p.field != null && p.field !== false;
const lost = p => p.maxHp - p.hp;
const isField = key => card(key)?.field === true;

// Everything a decision reads, worked out once per call. The foe list is
// shuffled lazily so that moves that need no target spend no randomness.
function context(v, style, rnd) {
  const me = v.players[v.me];
  const bound = tauntFor(v, v.me);
  const humans = Array.isArray(v.humans) ? v.humans : [];
  let foes = null;
  return {
    v, style, rnd, me, bound,
    hand: Array.isArray(me.hand) ? me.hand : [],
    human: i => humans.includes(i),
    foes() {
      if (foes) return foes;
      foes = v.players.filter(p => !p.out && p.i !== v.me && rivals(me, p) && !p.camo && (bound == null || p.i === bound));
      for (let i = foes.length - 1; i > 0; i--) {
        const j = Math.floor(rnd() * (i + 1));
        [foes[i], foes[j]] = [foes[j], foes[i]];
      }
      return foes;
    },
  };
}

function prey(c, list) {
  const hurt = p => (p.skip > 0 || p.stuck > 0 ? 0 : 1);
  return list.slice().sort((a, b) => hurt(a) - hurt(b) || a.hp - b.hp || (c.human(a.i) ? 0 : 1) - (c.human(b.i) ? 0 : 1))[0];
}

function nextRival(v) {
  const me = v.players[v.me];
  const n = v.players.length;
  for (let k = 1; k < n; k++) {
    const p = v.players[(v.me + k) % n];
    if (!p.out && rivals(me, p)) return p;
  }
  return null;
}

function before(a, b) {
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return a[i] < b[i];
  return false;
}

function leader(list) {
  let best = null;
  for (const p of list) if (best == null || p.hp > best.hp) best = p;
  return best;
}

// Weakest teammate still in and visible, or null in free-for-all.
function weakestAlly(c) {
  let best = null;
  for (const p of c.v.players) {
    if (p.out || p.i === c.v.me || p.camo || rivals(c.me, p)) continue;
    if (best == null || p.hp < best.hp) best = p;
  }
  return best;
}

// Whether a foe is worth aiming a card at: the engine's own row for the card.
function fits(key, p) {
  const rule = Object.hasOwn(CARD_RULES, key) ? CARD_RULES[key] : null;
  return rule?.fits == null || rule.fits(p);
}

// ── Prompts ─────────────────────────────────────────────────────────────────

function cancelDecision(c, pr) {
  const { v, me, style, rnd } = c;
  const def = card(pr.card);
  const aimed = def != null && def.aim === true;
  if (style === 'nomercy') {
    const target = pr.to != null ? v.players[pr.to] : null;
    const mine = target != null && (pr.to === v.me || !rivals(me, target));
    if (aimed && mine && (def.dmg != null || pr.card === 'steal' || pr.card === 'arrowrain')) return true;
    const caster = pr.from != null ? v.players[pr.from] : null;
    return pr.card === 'blessing' && caster != null && rivals(me, caster);
  }
  if (aimed && pr.to === v.me) return true;
  return rnd() < (style === 'tarn' ? 0.4 : 0.15);
}

function holds(c, key) {
  return c.hand.some(h => h.key === key);
}

// Whether a `use: true` answer is one the engine still accepts: a field Snipe
// may have taken the hand card the prompt was offered with.
function canUse(c, pr) {
  const f = c.me.field;
  if (pr.nope) return f != null && f.key === 'snipe';
  if (pr.counter) return holds(c, 'snipe') || (f != null && f.key === 'snipe');
  if (pr.field && f != null) return true;
  return holds(c, 'freezecharm');
}

function answerPrompt(c, pr) {
  if (pr.shed) {
    const h = c.hand.find(x => x.key === 'chrono' || x.key === 'ensnare') || c.hand[0];
    return h ? { type: 'shed', id: h.id } : null;
  }
  if (pr.pick) {
    const pile = c.v.discard;
    const d = pile.find(x => PICKS.has(x.key)) || pile[pile.length - 1];
    return d ? { type: 'pick', id: d.id } : null;
  }
  let use;
  if (pr.nope) use = cancelDecision(c, pr);
  else use = pr.can === true && (c.style !== 'tarn' || c.rnd() < 0.7);
  return { type: 'respond', use: use && canUse(c, pr) };
}

// ── Own turn ────────────────────────────────────────────────────────────────

function bestGuard(cards) {
  let best = null;
  for (const h of cards) if (best == null || guardOf(h.key) > guardOf(best.key)) best = h;
  return best;
}

function fieldSwap(c) {
  const f = c.me.field;
  if (f == null || !f.canDiscard || c.v.phase !== 'main' || c.style === 'brute') return null;
  const best = bestGuard(c.hand.filter(h => isField(h.key)));
  if (best == null) return null;
  if (c.style === 'tarn') {
    if (best.key !== f.key && c.rnd() < 0.25) return { type: 'discard', id: f.id };
  } else if (guardOf(best.key) >= guardOf(f.key) + 2) {
    return { type: 'discard', id: f.id };
  }
  return null;
}

function placeGuard(c) {
  if (c.me.field != null) return null;
  const guards = c.hand.filter(h => card(h.key)?.type === 'def' || (h.key === 'snipe' && c.style !== 'brute'));
  if (guards.length === 0) return null;
  const pick = c.style === 'turtle' || c.style === 'nomercy' ? bestGuard(guards) : guards[0];
  return { type: 'place', id: pick.id };
}

function ownSnipe(c) {
  const f = c.me.field;
  if (f == null || f.key !== 'snipe' || !(f.turns > 0) || c.me.camo || c.v.phase !== 'main') return null;
  if (!(c.rnd() < (c.style === 'tarn' ? 0.3 : 0.15))) return null;
  // Most cards; No Mercy then the lowest HP; then the lowest seat.
  const rank = p => [-handCount(p), c.style === 'nomercy' ? p.hp : 0, p.i];
  let best = null;
  for (const p of c.foes()) {
    if (handCount(p) === 0) continue;
    if (best == null || before(rank(p), rank(best))) best = p;
  }
  return best ? { type: 'snipe', to: best.i } : null;
}

// Candidate plays as [score, move], in the order they are made.
function scoredPlays(c) {
  const { v, me, style, rnd, hand } = c;
  const aggression = AGGRESSION[style];
  const out = [];
  for (const h of hand) {
    const def = card(h.key);
    if (def == null || def.type === 'def' || (def.type === 'off' && me.camo)) continue;
    const flair = style === 'tarn' && DISRUPT_SET.has(h.key) ? 3 : 0;
    const move = { type: 'play', id: h.id };
    let score = null;
    if (def.aim) {
      const fit = c.foes().filter(p => fits(h.key, p));
      if (fit.length === 0) continue;
      let foe;
      if (style === 'turtle' || (style === 'tarn' && rnd() < 0.4)) foe = leader(fit);
      else foe = fit[Math.floor(rnd() * fit.length)];
      move.to = foe.i;
      if (def.dmg != null) {
        score = aggression + 2 * def.dmg + (h.key === 'javelin' ? 2 : 0) - (h.key === 'spellstrike' ? 3 : 0)
          - (h.key === 'meteor' && me.hp <= 1 ? 8 : 0);
      } else if (h.key === 'coldsnap') {
        score = aggression - 2 + flair;
      } else if (h.key === 'steal') {
        score = 5 + flair;
        move.zone = hasField(foe) && (handCount(foe) === 0 || rnd() < 0.5) ? 'field' : 'hand';
      } else if (h.key === 'arrowrain') {
        score = 5 + flair;
      } else if (h.key === 'snipe') {
        score = 3 + flair;
      }
    } else if (h.key === 'heal') {
      const ally = weakestAlly(c);
      if (ally != null && lost(ally) > lost(me) && style !== 'brute') {
        score = lost(ally) * (style === 'turtle' ? 4 : 2);
        move.to = ally.i;
      } else if (lost(me) > 0) {
        score = lost(me) * (style === 'turtle' ? 4 : style === 'brute' ? 1 : 2);
        move.to = v.me;
      }
    } else if (h.key === 'blessing') {
      if (lost(me) >= 2) score = lost(me) * 3;
    } else if (h.key === 'secondwind') {
      score = 6;
    } else if (h.key === 'camouflage') {
      if (me.hp <= 2) score = style === 'turtle' ? 8 : 2;
    } else if (h.key === 'chrono') {
      if (style === 'tarn') {
        const dug = v.players.filter(p => !p.out && p.i !== v.me && rivals(me, p) && hasField(p)).length;
        score = dug >= 2 ? 9 : 1;
      }
    } else if (h.key === 'reckless') {
      if (me.hp > 2 && v.discard.length > 0) score = 3 + flair;
    } else if (h.key === 'shout') {
      if (!me.camo) {
        score = hasField(me) ? (style === 'turtle' ? 8 : 5) : (style === 'brute' ? 3 : 1);
        move.to = v.me;
      }
    }
    if (score == null) continue;
    if (NOISE[style] > 0) score += rnd() * NOISE[style];
    out.push([score, move]);
  }
  return out;
}

function noMercyPlays(c) {
  const { v, me, hand } = c;
  const next = nextRival(v);
  const low = me.hp <= Math.max(2, me.maxHp / 3);
  const hits = hand.filter(h => card(h.key)?.dmg != null).length;
  const room = hand.length < HAND_MAX;
  const out = [];
  for (const h of hand) {
    const def = card(h.key);
    if (def == null || def.type === 'def' || (def.type === 'off' && me.camo)) continue;
    if (def.aim) {
      if (h.key === 'meteor' && me.hp <= 1) continue;
      for (const foe of c.foes()) {
        const field = hasField(foe);
        const cards = handCount(foe);
        const weak = lost(foe) + (foe.skip > 0 || foe.stuck > 0 ? 1 : 0) + (c.human(foe.i) ? 0.5 : 0);
        const atNext = next != null && foe.i === next.i;
        const move = { type: 'play', id: h.id, to: foe.i };
        let score;
        if (def.dmg != null) {
          const kill = foe.hp <= def.dmg;
          score = 10 + 2 * def.dmg + weak;
          if (kill) score += field ? 6 : 20;
          if (field && !kill && room) score -= 14;
          if (h.key === 'spellstrike') score -= kill || !field ? 1 : 6;
          if (def.freeze && atNext) score += 3;
        } else if (h.key === 'coldsnap') {
          score = (field ? 2 : 6) + (atNext ? 4 : 0) + (cards > 1 ? 1 : 0);
        } else if (h.key === 'arrowrain') {
          if (!field) continue;
          score = 7 + weak + (hits > 0 ? 3 : 0);
        } else if (h.key === 'steal') {
          if (cards === 0 && !field) continue;
          move.zone = field ? 'field' : 'hand';
          score = 6 + weak + (field ? 2 : 0);
        } else if (h.key === 'snipe') {
          if (cards === 0) continue;
          score = 3 + 2 * cards;
        } else {
          continue;
        }
        out.push([score, move]);
      }
      continue;
    }
    const move = { type: 'play', id: h.id };
    let score = null;
    if (h.key === 'heal') {
      const ally = weakestAlly(c);
      if (ally != null && lost(ally) > lost(me) && ally.hp <= 2) {
        score = 12 + lost(ally);
        move.to = ally.i;
      } else if (lost(me) > 0) {
        score = low ? 14 + lost(me) : lost(me) * 4;
        move.to = v.me;
      }
    } else if (h.key === 'blessing') {
      if (lost(me) >= Math.max(2, me.maxHp / 2)) score = lost(me) * 3 + 4;
    } else if (h.key === 'secondwind') {
      score = 6;
    } else if (h.key === 'camouflage') {
      if (me.hp <= 2) score = 11;
    } else if (h.key === 'reckless') {
      if (me.hp > 3 && v.discard.length > 0) score = 4;
    } else if (h.key === 'shout') {
      if (!me.camo && hasField(me) && me.hp > 2) {
        score = 7;
        move.to = v.me;
      } else if (c.foes().length > 0) {
        const p = prey(c, c.foes());
        if (p.hp <= 2 && !hasField(p)) {
          score = 8;
          move.to = p.i;
        }
      }
    }
    if (score != null) out.push([score, move]);
  }
  return out;
}

function keepValue(c, h) {
  if (h.key === 'chrono' || h.key === 'ensnare') return -1;
  const def = card(h.key);
  const f = c.me.field;
  if (c.style === 'turtle') {
    if (def?.field) return guardOf(h.key) + (f == null ? 4 : 0);
    return h.key === 'heal' || h.key === 'blessing' || h.key === 'camouflage' ? 4 : 1;
  }
  if (def?.field && f != null && !f.canDiscard) return 0;
  if (def?.dmg != null) return 3 + def.dmg;
  return 2;
}

function worstCard(c) {
  let worst = null;
  let low = Infinity;
  for (const h of c.hand) {
    const k = keepValue(c, h);
    if (k < low) { low = k; worst = h; }
  }
  return worst;
}

/** The next move for seat v.me, or null when it has nothing to do now. */
export function botAction(v, style, rnd = Math.random) {
  const c = context(v, style, rnd);
  const pr = v.pending;
  if (pr != null && pr.me) return answerPrompt(c, pr);
  if (pr != null || v.winner != null || v.turn !== v.me || c.me.out) return null;

  const swap = fieldSwap(c);
  if (swap) return swap;
  const place = placeGuard(c);
  if (place) return place;
  const snipe = ownSnipe(c);
  if (snipe) return snipe;

  const { hand } = c;
  if (v.round >= 2 && v.acted !== 'draw') {
    if (style === 'brute' && v.acted == null && hand.length === 1 && card(hand[0].key)?.type === 'off' && rnd() < 0.4) {
      return { type: 'draw' };
    }
    const plays = (style === 'nomercy' ? noMercyPlays(c) : scoredPlays(c))
      .filter(([, m]) => c.bound == null || m.to == null || m.to === c.bound);
    let best = null;
    for (const p of plays) if (best == null || p[0] > best[0]) best = p;
    if (best != null && best[0] > 0) {
      const filling = style === 'nomercy' && v.acted == null && hand.length < HAND_MAX;
      if (!filling || best[0] >= 25) return best[1];
    }
  }
  if (v.acted == null && hand.length < HAND_MAX) return { type: 'draw' };
  if (v.acted == null && hand.length > 0) return { type: 'discard', id: worstCard(c).id };
  return { type: 'end' };
}

/** A field Snipe fired at the player on turn, or null; asked on others' turns. */
export function botSnipe(v, style, rnd = Math.random) {
  const me = v.players[v.me];
  const f = me.field;
  if (f == null || f.key !== 'snipe' || v.turn === v.me || me.camo || me.out) return null;
  if (v.winner != null || v.phase === 'start') return null;
  const p = v.players[v.turn];
  if (p == null || p.out || p.camo || handCount(p) === 0 || !rivals(me, p)) return null;
  const bound = tauntFor(v, v.me);
  if (bound != null && bound !== v.turn) return null;
  const chance = style === 'tarn' ? 0.3 : style === 'nomercy' ? (handCount(p) > 1 ? 0.4 : 0.1) : 0.15;
  return rnd() < chance ? { type: 'snipe', to: v.turn } : null;
}
