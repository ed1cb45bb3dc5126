// A shard of the selector check's walk, beside the screens' walk
// (style-selectors.test.js): the title's modes, the asks and notices and the
// not-found page.
import { shardTest } from './selector-walk.js';

shardTest('menus', 'the title, dialog, notice and not-found states');
