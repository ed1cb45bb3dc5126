// The language of the static pages (download, tester access): `?lang=` wins and is
// kept, then the kept choice, then the browser's. Storage may be refused.
(function () {
  'use strict';

  function stored() {
    try {
      return localStorage.getItem('lang');
    } catch (e) {
      return null;
    }
  }
  function store(v) {
    try {
      localStorage.setItem('lang', v);
    } catch (e) {}
  }
  function chooseLang() {
    var q = null;
    try {
      q = new URLSearchParams(location.search).get('lang');
    } catch (e) {}
    if (q === 'th' || q === 'en') {
      store(q);
      return q;
    }
    var s = stored();
    if (s === 'th' || s === 'en') return s;
    return /^th/i.test(navigator.language || '') ? 'th' : 'en';
  }

  /** @type {any} */ (window).pageLang = { store: store, choose: chooseLang };
})();
