// A shard of the selector check's walk, beside the screens' walk
// (style-selectors.test.js): a real bots' game played through the state queue
// with every effect, then its start at the low effects level.
import { shardTest } from './selector-walk.js';

shardTest('fx', 'a game\'s effects at the full and the low level');
