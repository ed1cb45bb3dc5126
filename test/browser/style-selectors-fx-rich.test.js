// A shard of the selector check's walk, beside the screens' walk
// (style-selectors.test.js): a game rich in the paid cards with every effect.
import { shardTest } from './selector-walk.js';

shardTest('fx-rich', 'the paid cards\' effects');
