// The download page: language, the download button and its count. The English
// texts stand in the page itself, so it reads right without this script.
(function () {
  'use strict';

  // Where the installer (or a store page) lives; empty hides the button and the count.
  var ITCH = '/app/Tarn-Wick-Setup.exe';
  // The community invite and the creator's tip page; empty hides the button.
  var DISCORD = '';
  var SUPPORT = '';

  var TH = {
    tag: 'เกมการ์ดออนไลน์สุดปั่นสำหรับ 2–6 ผู้เล่น จั่วการ์ด ซัดกันให้ยับ งัดสกิลป้องกัน แล้วรอดูโต๊ะพังไปพร้อม ๆ กัน! โหลดเล่นได้ฟรี',
    dev: 'Tarn Wick เปิดให้เล่นในเวอร์ชัน Beta ระหว่างการพัฒนา โดยเวอร์ชันเต็มจะอัปเดตตามมาเร็วๆ นี้ ตัวเกมจะมีอัปเดตใหม่อยู่ตลอด และตัวแอปจะอัปเดตให้เองโดยอัตโนมัติ',
    dl: 'ดาวน์โหลดแอปสำหรับ Windows',
    help: 'Windows เด้งเตือนขึ้นมา?',
    why: 'แอปนี้ยังใหม่และยังไม่ได้เซ็นโค้ด Windows SmartScreen เลยอาจขึ้นข้อความว่า "Windows protected your PC" กดไปต่อได้เลย ปลอดภัย',
    s1: 'ถ้าเบราว์เซอร์บอกว่าไฟล์นี้ไม่ค่อยมีคนโหลด ให้เลือก Keep (เก็บไว้)',
    s2: 'ในหน้าต่างของ Windows กด More info แล้วกด Run anyway',
    s3: 'ถ้า Windows Defender บล็อกไฟล์ คุณแจ้ง Microsoft ได้ว่าไฟล์นี้ปลอดภัย',
    report: 'แจ้งว่าไฟล์ปลอดภัย',
    inside: 'มีอะไรบ้าง',
    f1: 'เล่น 2–6 คน หรือจับทีมเล่นก็ได้',
    f2: 'ฝึกกับบอท พร้อมบทสอนสั้น ๆ',
    f3: 'เด็ค ของตกแต่ง เควสต์',
    f4: 'ชวนเพื่อนมาเล่น ตั้งปาร์ตี้ด้วยกัน',
    next: 'เป้าหมายต่อไป: พา Tarn Wick ไปอยู่บน Steam',
    join: 'เข้าร่วมชุมชนของเรา',
    support: 'สนับสนุนผู้สร้าง',
    privacy: 'นโยบายความเป็นส่วนตัว',
    terms: 'ข้อกำหนดการให้บริการ',
    rights: '© Tarn Wick ภาพและเพลงในเกมเป็นของผู้สร้าง สงวนลิขสิทธิ์',
  };

  var EN = {};
  var lang = 'en';
  // The game's Thai pass (lines break only between words): drawn once it has
  // come; until then the texts are set as written.
  var THAI_PASS = '/client/thai.js';
  var lines = function (/** @type {string} */ s) {
    return s;
  };
  var downloads = 0;

  var pageLang = /** @type {any} */ (window).pageLang;
  var store = pageLang.store;
  var chooseLang = pageLang.choose;

  function drawCount() {
    var el = document.getElementById('count');
    if (!el) return;
    if (!(downloads >= 1)) {
      el.hidden = true;
      el.textContent = '';
      return;
    }
    var n = downloads.toLocaleString(lang === 'th' ? 'th-TH' : 'en-US');
    el.textContent = lang === 'th' ? lines('ดาวน์โหลดแล้ว ' + n + ' ครั้ง') : n + ' downloads so far';
    el.hidden = false;
  }

  function apply(l) {
    lang = l;
    document.documentElement.lang = l;
    var table = l === 'th' ? TH : EN;
    var els = document.querySelectorAll('[data-i]');
    for (var i = 0; i < els.length; i++) {
      var k = els[i].getAttribute('data-i');
      if (Object.prototype.hasOwnProperty.call(table, k)) els[i].textContent = lines(table[k]);
    }
    var desc = document.querySelector('meta[name="description"]');
    if (desc) desc.setAttribute('content', l === 'th' ? TH.tag : EN.tag);
    var og = document.querySelector('meta[property="og:description"]');
    if (og) og.setAttribute('content', l === 'th' ? TH.tag : EN.tag);
    document.getElementById('lang').textContent = l === 'th' ? 'EN' : 'ไทย';
    drawCount();
  }

  function link(id, href) {
    var a = /** @type {HTMLAnchorElement} */ (document.getElementById(id));
    if (!href) return false;
    a.href = href;
    a.hidden = false;
    return true;
  }

  function start() {
    var els = document.querySelectorAll('[data-i]');
    for (var i = 0; i < els.length; i++) EN[els[i].getAttribute('data-i')] = els[i].textContent;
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

    if (!ITCH) document.getElementById('dl').hidden = true;
    else /** @type {HTMLAnchorElement} */ (document.getElementById('dlbtn')).href = ITCH;
    var social = [link('discord', DISCORD), link('support', SUPPORT)];
    document.getElementById('social').hidden = !(social[0] || social[1]);

    fetch('/downloads.json', { cache: 'no-store' })
      .then(function (r) {
        return r.json();
      })
      .then(function (j) {
        var v = j && j.n;
        var n = typeof v === 'number' || typeof v === 'string' ? Number(v) : 0;
        downloads = isFinite(n) ? n : 0;
        drawCount();
      })
      .catch(function () {});
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
