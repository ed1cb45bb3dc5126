// A shard of the selector check's walk, beside the screens' walk
// (style-selectors.test.js): the tutorial followed through its first steps,
// the chat menu and the leaning cards.
import { shardTest } from './selector-walk.js';

shardTest('tutorial', 'the tutorial, chat and tilt states');
