// A shard of the selector check's walk, beside the screens' walk
// (style-selectors.test.js): the table's further states, its alerts in Thai and
// on a phone, the first looks of the effects, the lobbies and the line down.
import { shardTest } from './selector-walk.js';

shardTest('table', 'the table, lobby and effect states');
