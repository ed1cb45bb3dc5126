// A shard of the selector check's walk, beside the screens' walk
// (style-selectors.test.js): a game rich in the paid cards with every effect,
// then a game at the low effects level.
import { shardTest } from './selector-walk.js';

shardTest('fx-rich', 'the paid cards\' effects and the low effects level');
