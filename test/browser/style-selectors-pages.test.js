// A shard of the selector check's walk, beside the screens' walk
// (style-selectors.test.js): a signed-in page through the account, social and
// desktop pages' inner states. What it matches counts for the whole check,
// which the screens' walk judges once this one has ended.
import { shardTest } from './selector-walk.js';

shardTest('pages', 'the account, social and desktop states');
