// The page's start, a plain script run as the page is read, before its first
// paint. The title the page carries (a copy of the one the client draws) is
// put in at once for a guest reading English on the title's own address, so
// the first paint is the title, and so is the account gate a guest reading
// English meets at the address of a page that needs a login. The game's
// modules are asked for only once the copy's largest piece (the title's logo)
// is painted: on a slow line they would share it with that paint and hold it
// up. A tap on the copy before the game has drawn over it is kept and given
// to the game's own button.
(function () {
  var app = document.getElementById('app');
  var copy = document.getElementById('first-title');
  var gate = document.getElementById('first-gate');
  var LATEST_MS = 2500; // the modules never wait longer than this for the first paint

  /** @param {string} k */
  function stored(k) {
    try {
      return localStorage.getItem(k);
    } catch (e) {
      return null;
    }
  }

  // The title's own address, where a menu page's is not.
  function onTitle() {
    var path = location.pathname;
    return path === '/' || path === '/index.html';
  }

  // A guest reading English, not sent to a room: the client's first drawing
  // is the copy the page carries. Elsewhere a copy would show a moment and
  // then jump to another page, language or layout.
  function englishGuest() {
    return !/[?&]room=/.test(location.search) && stored('tw.lang') !== 'th' && stored('tw.login') == null;
  }

  // The header's words of the gate at this address, or null where the client
  // draws no gate.
  function gateWords() {
    if (!(gate instanceof HTMLTemplateElement)) return null;
    var paths = (gate.getAttribute('data-paths') || '').split(' ');
    var words = (gate.getAttribute('data-words') || '').split('|');
    var at = paths.indexOf(location.pathname);
    return at >= 0 && at < words.length ? words[at] : null;
  }

  /** @param {string} id */
  function putIn(id) {
    var links = document.getElementById(id);
    if (links instanceof HTMLTemplateElement) document.head.appendChild(links.content.cloneNode(true));
  }

  // A menu page opened by its address shows nothing until the whole sheet is
  // in, and a signed-in player's page waits for the part that draws it: both
  // are asked for with the modules, not one round after them.
  function forThePage() {
    if (onTitle()) return;
    var sheet = document.createElement('link');
    sheet.rel = 'preload';
    sheet.as = 'style';
    sheet.href = '/style.css';
    document.head.appendChild(sheet);
    var pages = document.getElementById('page-modules');
    var paths = (pages && pages.getAttribute('data-paths')) || '';
    var path = location.pathname.replace(/\/+$/, '');
    if (stored('tw.login') != null && (' ' + paths + ' ').indexOf(' ' + path + ' ') >= 0) putIn('page-modules');
  }

  // The links of `id` put in a slice at a time, one task each, then `then`:
  // each link starts its fetch as it goes in, and all at once they made one
  // long task that held the page's first input. A message to itself yields
  // without a timer, which a page out of view or a stopped clock would hold.
  var SLICE = 6;
  /** @param {string} id @param {() => void} then */
  function putInSlices(id, then) {
    var links = document.getElementById(id);
    var left = links instanceof HTMLTemplateElement ? Array.prototype.slice.call(links.content.children) : [];
    var channel = window.MessageChannel ? new MessageChannel() : null;
    function next() {
      var slice = document.createDocumentFragment();
      left.splice(0, channel ? SLICE : left.length).forEach(function (link) {
        slice.appendChild(link.cloneNode(true));
      });
      document.head.appendChild(slice);
      if (channel && left.length) return channel.port2.postMessage(0);
      if (channel) channel.port1.close();
      then();
    }
    if (channel) channel.port1.onmessage = next;
    next();
  }

  // The modules in the order the page lists them, then the game itself.
  function startGame() {
    putInSlices('modules', function () {
      forThePage();
      var s = document.createElement('script');
      s.type = 'module';
      s.src = '/app.js';
      document.body.appendChild(s);
    });
  }

  // Once, as soon as the copy's largest piece (`first`: the title's logo, the
  // gate's header) is on screen, or the logo failed: asked for earlier, the
  // modules would share the line and the main thread with the paint that
  // shows it. Where the browser reports when an element is painted, that
  // paint is waited for, else the logo's arrival (text is drawn at once). No
  // frame or timer is waited for, as a page out of view (or a test's stopped
  // clock) has none.
  /** @param {Element|null} first @param {() => void} then */
  function afterPaint(first, then) {
    var done = false;
    function go() {
      if (done) return;
      done = true;
      then();
    }
    if (!first || document.visibilityState === 'hidden') return go();
    var id = first.getAttribute('elementtiming');
    var types = (window.PerformanceObserver && PerformanceObserver.supportedEntryTypes) || [];
    if (types.indexOf('element') >= 0) {
      var seen = new PerformanceObserver(function (list) {
        var painted = list.getEntries().some(function (e) {
          return /** @type {PerformanceEntry & { identifier?: string }} */ (e).identifier === id;
        });
        if (painted) {
          seen.disconnect();
          go();
        }
      });
      seen.observe({ type: 'element', buffered: true });
    } else if (!(first instanceof HTMLImageElement) || first.complete) return go();
    else first.addEventListener('load', go);
    first.addEventListener('error', go);
    setTimeout(go, LATEST_MS);
  }

  // The control a tap meant, found again in what the game drew.
  function keyOf(el) {
    return { act: el.getAttribute('data-act'), p: el.getAttribute('data-p') };
  }
  function findAgain(key) {
    var all = app.querySelectorAll('[data-act]');
    for (var i = 0; i < all.length; i++) {
      if (all[i].getAttribute('data-act') === key.act && all[i].getAttribute('data-p') === key.p) return all[i];
    }
    return null;
  }

  /** @param {Element} shown the copy put in */
  function keepTaps(shown) {
    var pending = null;
    function hold(e) {
      var el = e.target instanceof Element ? e.target.closest('[data-act]') : null;
      if (!el || !shown.contains(el)) return;
      e.preventDefault();
      e.stopPropagation();
      pending = keyOf(el);
    }
    app.addEventListener('click', hold, true);
    var watch = new MutationObserver(function () {
      if (shown.isConnected) return;
      watch.disconnect();
      app.removeEventListener('click', hold, true);
      var el = pending && findAgain(pending);
      if (el instanceof HTMLElement) el.click();
    });
    watch.observe(app, { childList: true });
  }

  /**
   * Puts a copy in `#app`, marked as the page's own until the client draws
   * over it, with its taps kept.
   * @param {DocumentFragment} page
   */
  function show(page) {
    app.replaceChildren(page);
    var shown = app.firstElementChild;
    if (!shown) return;
    shown.setAttribute('data-first', '');
    keepTaps(shown);
  }

  var first = null;
  if (app && copy instanceof HTMLTemplateElement) {
    var words = englishGuest() ? gateWords() : null;
    if (onTitle() && englishGuest()) {
      var page = /** @type {DocumentFragment} */ (copy.content.cloneNode(true));
      first = page.querySelector('.title-logo');
      if (first) first.setAttribute('elementtiming', 'title-logo'); // its paint is reported (above)
      show(page);
    } else if (words != null && gate instanceof HTMLTemplateElement) {
      var drawn = /** @type {DocumentFragment} */ (gate.content.cloneNode(true));
      first = drawn.querySelector('h2');
      if (first) {
        first.textContent = words;
        first.setAttribute('elementtiming', 'gate-head');
      }
      show(drawn);
    } else {
      copy.remove();
      if (gate) gate.remove();
    }
  }
  afterPaint(first, startGame);
})();
