// The tester-access page: language and the view the host chose. The page
// holds no part of the access itself; the host sets the view and the consent
// address, and the cookie.
(function () {
  'use strict';

  var TH = {
    ch: 'สิทธิ์ทดสอบแบบส่วนตัว',
    cp1: 'ลิงก์ส่วนตัวนี้ให้เบราว์เซอร์นี้เปิดเกมได้ก่อนเปิดให้ทุกคนเล่น',
    cp2: 'อนุญาตคุกกี้ขนาดเล็กที่บอกแค่ว่าคุณเป็นผู้ทดสอบ (ไม่มีการติดตาม)',
    allow: 'อนุญาตและเปิดเกม',
    no: 'ไม่เป็นไร',
    sh: 'สิทธิ์ผู้ทดสอบเปิดอยู่ในเบราว์เซอร์นี้',
    sp: 'คุณเปิดเกมได้ หากอยากดูมุมมองของผู้เยี่ยมชม ให้ปิดสิทธิ์ผู้ทดสอบ',
    open: 'เปิดเกม',
    off: 'ปิดสิทธิ์ผู้ทดสอบ',
    nh: 'สิทธิ์ผู้ทดสอบ',
    np: 'เปิดลิงก์ผู้ทดสอบส่วนตัวของคุณ',
    home: 'ไปที่หน้าแรก',
  };
  var TITLE = { en: 'Tester access', th: 'สิทธิ์ผู้ทดสอบ' };
  var VIEWS = ['consent', 'status', 'neutral'];

  var EN = {};
  var lang = 'en';
  // The game's Thai pass (lines break only between words): drawn once it has
  // come; until then the texts are set as written.
  var THAI_PASS = '/client/thai.js';
  var lines = function (/** @type {string} */ s) {
    return s;
  };

  var pageLang = /** @type {any} */ (window).pageLang;
  var store = pageLang.store;
  var chooseLang = pageLang.choose;

  function apply(l) {
    lang = l;
    document.documentElement.lang = l;
    document.title = TITLE[l];
    var table = l === 'th' ? TH : EN;
    var els = document.querySelectorAll('[data-i]');
    for (var i = 0; i < els.length; i++) {
      var k = els[i].getAttribute('data-i');
      if (Object.prototype.hasOwnProperty.call(table, k)) els[i].textContent = lines(table[k]);
    }
    document.getElementById('lang').textContent = l === 'th' ? 'EN' : 'ไทย';
  }

  function showView() {
    var view = document.body.getAttribute('data-view');
    if (VIEWS.indexOf(view) < 0) view = 'neutral';
    var parts = /** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('main [data-view]'));
    for (var i = 0; i < parts.length; i++) parts[i].hidden = parts[i].getAttribute('data-view') !== view;
  }

  function start() {
    var els = document.querySelectorAll('[data-i]');
    for (var i = 0; i < els.length; i++) EN[els[i].getAttribute('data-i')] = els[i].textContent;
    showView();
    var toggle = document.getElementById('lang');
    toggle.hidden = false;
    toggle.addEventListener('click', function () {
      var next = lang === 'th' ? 'en' : 'th';
      store(next);
      apply(next);
    });
    apply(chooseLang());
    import(THAI_PASS)
      .then(function (m) {
        lines = m.thaiLines;
        if (lang === 'th') apply('th');
      })
      .catch(function () {});
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
