/*
 * Together these scripts build the page bridge and trim a game window's browser behaviour.
 * BRIDGE_CORE defines window.__TARN_BRIDGE as a non-writable, non-configurable property and
 * returns early if it already exists, so a second run changes nothing. Each BRIDGE_* extension
 * reads that object and attaches its own frozen namespace through __fixed. If the core has not run
 * in that page yet, the extension returns without doing anything, so it must run after the core.
 * In a page running both STARTUP and OPENER_CLICKS, STARTUP's capture-phase click listener runs
 * first. It navigates a link to another http(s) host in place and marks the event prevented, so
 * OPENER_CLICKS skips that link. Channel ids start at 1 and count up for each page; the shell
 * pushes messages back through __deliver, which drops any message whose channel is closed and
 * swallows errors the callback throws.
 */
#pragma once
// Every script the program puts into its pages, kept whole here.
#include <string_view>

namespace tw::scripts {

// The shell's start-up script of window main: marks the desktop build and
// takes away browser behaviour a game window must not have.
inline constexpr std::string_view STARTUP = R"JS((function () {
  window.__TARN_APP = 'windows';
  var FIELD = 'input, textarea, [contenteditable]';
  function inField(t) { return !!(t && typeof t.closest === 'function' && t.closest(FIELD)); }
  window.addEventListener('contextmenu', function (e) {
    if (!inField(e.target)) e.preventDefault();
  }, true);
  var FN_KEYS = ['F3', 'F5', 'F7', 'F12'];
  var CTRL_SHIFT = ['i', 'j', 'c', 'r'];
  var CTRL = ['r', 'f', 'g', 'p', 's', 'u', 'o', 'j', 'n'];
  var ZOOM = ['+', '-', '=', '0'];
  window.addEventListener('keydown', function (e) {
    var key = typeof e.key === 'string' ? e.key : '';
    var letter = key.length === 1 ? key.toLowerCase() : '';
    var ctrl = e.ctrlKey || e.metaKey;
    if (FN_KEYS.indexOf(key) >= 0 ||
        (ctrl && e.shiftKey && letter && CTRL_SHIFT.indexOf(letter) >= 0) ||
        (ctrl && letter && CTRL.indexOf(letter) >= 0) ||
        (ctrl && ZOOM.indexOf(key) >= 0) ||
        (e.altKey && (key === 'ArrowLeft' || key === 'ArrowRight'))) {
      e.preventDefault();
    }
  }, true);
  window.addEventListener('wheel', function (e) {
    if (e.ctrlKey) e.preventDefault();
  }, { capture: true, passive: false });
  window.addEventListener('dragstart', function (e) { e.preventDefault(); }, true);
  window.addEventListener('click', function (e) {
    var a = e.target && typeof e.target.closest === 'function' ? e.target.closest('a[href]') : null;
    if (!a || e.defaultPrevented) return;
    var url;
    try { url = new URL(a.getAttribute('href'), location.href); } catch (_) { return; }
    if ((url.protocol === 'http:' || url.protocol === 'https:') && url.host !== location.host) {
      e.preventDefault();
      location.href = url.href;
    }
  }, true);
  window.addEventListener('DOMContentLoaded', function () {
    var head = document.head;
    if (!head) return;
    var style = document.createElement('style');
    style.textContent = 'html, body { -webkit-user-select: none; user-select: none; overscroll-behavior: none; } input, textarea, [contenteditable] { -webkit-user-select: text; user-select: text; } img, a { -webkit-user-drag: none; }';
    head.appendChild(style);
  });
})();
)JS";

// Run in the page when a close request of window main is cancelled.
inline constexpr std::string_view CLOSE =
    R"JS((window.__tarnClose ? window.__tarnClose() : (location.href = 'tarnwick://quit')))JS";

// The page bridge's one global object. Calls go to the shell as JSON text
// through a script message handler with reply; channel messages come back
// through __deliver.
inline constexpr std::string_view BRIDGE_CORE = R"JS((function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var port = handlers && handlers.tarnBridge;
  if (!port || window.__TARN_BRIDGE) return;
  var channels = Object.create(null);
  var nextChannel = 1;
  function invoke(cmd, args) {
    var text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    return port.postMessage(text).then(function (answer) {
      return answer === undefined || answer === null || answer === '' ? null : JSON.parse(answer);
    }, function (err) {
      throw new Error(typeof err === 'string' ? err : (err && err.message) || String(err));
    });
  }
  function channel(cb) { var id = nextChannel++; channels[id] = cb; return id; }
  function closeChannel(id) { delete channels[id]; }
  function deliver(id, message) {
    var cb = channels[id];
    if (typeof cb !== 'function') return;
    try { cb(message); } catch (_) {}
  }
  var bridge = {};
  function fixed(obj, name, value) {
    Object.defineProperty(obj, name, { value: value, enumerable: true, writable: false, configurable: false });
  }
  fixed(bridge, 'invoke', invoke);
  fixed(bridge, 'channel', channel);
  fixed(bridge, 'closeChannel', closeChannel);
  fixed(bridge, '__deliver', deliver);
  fixed(bridge, '__fixed', fixed);
  fixed(bridge, 'app', Object.freeze({
    getVersion: function () { return invoke('app.version'); },
    getName: function () { return invoke('app.name'); },
    getIdentifier: function () { return invoke('app.identifier'); }
  }));
  fixed(bridge, 'window', Object.freeze({
    innerSize: function () { return invoke('window.inner_size'); },
    title: function () { return invoke('window.title'); },
    isMaximized: function () { return invoke('window.is_maximized'); },
    close: function () { return invoke('window.close'); },
    setSize: function (w, h) { return invoke('window.set_size', { width: w, height: h }); }
  }));
  Object.defineProperty(window, '__TARN_BRIDGE', { value: bridge, enumerable: false, writable: false, configurable: false });
})();
)JS";

// Each call resolves to the command's JSON answer, or null when the shell answers nothing. A
// failure rejects with an Error built by invoke from the reply's message.
inline constexpr std::string_view BRIDGE_DEEP_LINK = R"JS((function () {
  var b = window.__TARN_BRIDGE;
  if (!b) return;
  b.__fixed(b, 'deepLink', Object.freeze({
    getCurrent: function () { return b.invoke('deep_link.get_current'); },
    isRegistered: function (scheme) { return b.invoke('deep_link.is_registered', { scheme: scheme }); },
    register: function (scheme) { return b.invoke('deep_link.register', { scheme: scheme }); }
  }));
})();
)JS";

// Only opening an address is exposed here, not opener.open_path. The argument is turned into a
// string first, so an object passes its toString form to the shell.
inline constexpr std::string_view BRIDGE_OPENER = R"JS((function () {
  var b = window.__TARN_BRIDGE;
  if (!b) return;
  b.__fixed(b, 'opener', Object.freeze({
    openUrl: function (url) { return b.invoke('opener.open_url', { url: String(url) }); }
  }));
})();
)JS";

// The browser opener's own click handling: a web, mail or phone link that
// would open a new window goes to the opener call instead.
inline constexpr std::string_view OPENER_CLICKS = R"JS((function () {
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.altKey || e.metaKey) return;
    var a = e.target && typeof e.target.closest === 'function' ? e.target.closest('a[href]') : null;
    if (!a) return;
    var url;
    try { url = new URL(a.getAttribute('href'), location.href); } catch (_) { return; }
    if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(url.protocol) < 0) return;
    var base = document.querySelector('base[target]');
    var target = a.getAttribute('target') || (base && base.getAttribute('target')) || '';
    if (target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    e.preventDefault();
    var b = window.__TARN_BRIDGE;
    if (b && b.opener) b.opener.openUrl(url.href).catch(function () {});
  });
})();
)JS";

// check sends timeout only when it is a number and null otherwise. A null answer resolves to null;
// any other answer is wrapped around its resource id. download and downloadAndInstall open a
// channel for progress messages and pass its id along with rid. The finally step closes that
// channel whether the call succeeds or fails, so any message arriving afterwards is dropped by
// __deliver.
inline constexpr std::string_view BRIDGE_UPDATER = R"JS((function () {
  var b = window.__TARN_BRIDGE;
  if (!b) return;
  function update(found) {
    var rid = found.rid;
    function withEvents(cmd, onEvent) {
      var ch = b.channel(function (m) { if (typeof onEvent === 'function') onEvent(m); });
      return b.invoke(cmd, { rid: rid, channel: ch }).finally(function () { b.closeChannel(ch); });
    }
    return Object.freeze({
      version: found.version,
      currentVersion: found.currentVersion,
      date: found.date,
      body: found.body,
      download: function (onEvent) { return withEvents('updater.download', onEvent); },
      install: function () { return b.invoke('updater.install', { rid: rid }); },
      downloadAndInstall: function (onEvent) { return withEvents('updater.download_and_install', onEvent); },
      close: function () { return b.invoke('resources.close', { rid: rid }); }
    });
  }
  b.__fixed(b, 'updater', Object.freeze({
    check: function (options) {
      var o = options || {};
      return b.invoke('updater.check', { timeout: typeof o.timeout === 'number' ? o.timeout : null })
        .then(function (found) { return found ? update(found) : null; });
    }
  }));
})();
)JS";

// restore names the window by label, while save passes only flags.
inline constexpr std::string_view BRIDGE_WINDOW_STATE = R"JS((function () {
  var b = window.__TARN_BRIDGE;
  if (!b) return;
  b.__fixed(b, 'windowState', Object.freeze({
    filename: function () { return b.invoke('window_state.filename'); },
    restore: function (label, flags) { return b.invoke('window_state.restore', { label: label, flags: flags }); },
    save: function (flags) { return b.invoke('window_state.save', { flags: flags }); }
  }));
})();
)JS";

}  // namespace tw::scripts
