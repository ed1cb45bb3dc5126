// A plain script outside the game's modules, so it still runs when one of them
// cannot be loaded (a dropped line in the middle of a reload after a deploy).
// Then the page is loaded again once from the network; if that fails too, it
// says so and offers Try again instead of staying blank.
(function () {
  var KEY = 'tw.loadRetry';
  var AGAIN_MS = 60000; // one automatic reload a minute, never a loop
  var TEXT = {
    en: { line: 'Check your internet connection and try again.', retry: 'Try again' },
    th: { line: 'ตรวจการเชื่อมต่ออินเทอร์เน็ตแล้วลองอีกครั้ง', retry: 'ลองอีกครั้ง' },
  };

  /** @param {() => Storage} area @param {string} k */
  function read(area, k) {
    try {
      return area().getItem(k);
    } catch (e) {
      return null;
    }
  }

  function offline() {
    var app = document.getElementById('app');
    if (!app) return;
    var words = read(function () { return localStorage; }, 'tw.lang') === 'th' ? TEXT.th : TEXT.en;
    // a screen's note as the title's own sheet draws it: the whole sheet may be what failed
    var box = document.createElement('div');
    box.className = 'center-note load-failed';
    box.setAttribute('role', 'alert');
    var inner = document.createElement('div');
    var p = document.createElement('p');
    p.textContent = words.line;
    var b = document.createElement('button');
    b.className = 'btn primary';
    b.type = 'button';
    b.textContent = words.retry;
    // the game's own action table never loaded: this one button is wired here
    b.addEventListener('click', function () {
      location.reload();
    });
    inner.appendChild(p);
    inner.appendChild(b);
    box.appendChild(inner);
    app.replaceChildren(box);
  }

  // Once the page is being left, the loads it still has are stopped (WebKit
  // stops them as the next page is asked for, and the module is reported as
  // failed): that is no dropped line, and a reload would replace the page
  // being opened. Should the page come back from the back-forward cache
  // instead, what was cut off is mended then.
  var leaving = false;
  var cutOff = false;
  window.addEventListener('beforeunload', function () {
    leaving = true;
  });
  window.addEventListener('pageshow', function (e) {
    leaving = false;
    if (e.persisted && cutOff) {
      cutOff = false;
      failed();
    }
  });

  // The game did not load: once more from the network, then Try again.
  function failed() {
    var last = Number(read(function () { return sessionStorage; }, KEY)) || 0;
    if (Date.now() - last > AGAIN_MS) {
      try {
        sessionStorage.setItem(KEY, String(Date.now()));
        location.reload();
        return;
      } catch (err) {
        // no session storage: no automatic reload, so never a loop
      }
    }
    offline();
  }

  // a module that fails to load reports it on its script element, and such
  // errors reach the window only while capturing
  window.addEventListener(
    'error',
    function (e) {
      var el = e.target;
      if (!(el instanceof HTMLScriptElement) || el.type !== 'module') return;
      if (leaving) cutOff = true;
      else failed();
    },
    true,
  );
})();
