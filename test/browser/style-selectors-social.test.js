// A shard of the selector check's walk, beside the screens' walk
// (style-selectors.test.js): Settings, the quests, the friends and a party,
// a visitor's gates and the desktop program's screens.
import { shardTest } from './selector-walk.js';

shardTest('social', 'the settings, quests, friends, visitor and desktop states');
