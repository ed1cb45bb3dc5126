#pragma once
// Small owners for GLib/GObject references and signal connections.
#include <glib-object.h>

#include <utility>

namespace tw::fw {

// Holds one strong reference to a GObject; unrefs it on scope exit.
template <typename T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" return).
  static GRef adopt(T* p) { GRef r; r.p_ = p; return r; }
  // Adds a reference of its own (a "transfer none" return).
  static GRef retain(T* p) { GRef r; r.p_ = p ? static_cast<T*>(g_object_ref(p)) : nullptr; return r; }
  GRef(const GRef& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef o) noexcept { std::swap(p_, o.p_); return *this; }
  ~GRef() { if (p_) g_object_unref(p_); }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* release() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

// Owns memory from g_malloc (g_free on scope exit).
template <typename T>
class GOwned {
 public:
  GOwned() = default;
  explicit GOwned(T* p) : p_(p) {}
  GOwned(const GOwned&) = delete;
  GOwned& operator=(const GOwned&) = delete;
  GOwned(GOwned&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~GOwned() { g_free(p_); }
  T* get() const { return p_; }
  T** out() { g_free(p_); p_ = nullptr; return &p_; }

 private:
  T* p_ = nullptr;
};

// Owns one GBytes reference.
class GBytesRef {
 public:
  explicit GBytesRef(GBytes* p) : p_(p) {}
  GBytesRef(const GBytesRef&) = delete;
  GBytesRef& operator=(const GBytesRef&) = delete;
  ~GBytesRef() { if (p_) g_bytes_unref(p_); }
  GBytes* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  GBytes* p_;
};

// Owns a GError.
class GErrorHolder {
 public:
  GErrorHolder() = default;
  GErrorHolder(const GErrorHolder&) = delete;
  GErrorHolder& operator=(const GErrorHolder&) = delete;
  ~GErrorHolder() { if (e_) g_error_free(e_); }
  GError** out() { return &e_; }
  explicit operator bool() const { return e_ != nullptr; }
  const char* message() const { return e_ ? e_->message : ""; }

 private:
  GError* e_ = nullptr;
};

// One signal connection, disconnected when the holder goes.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback cb, gpointer data)
      : instance_(instance), id_(g_signal_connect(instance, signal, cb, data)) {
    g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  SignalConnection(SignalConnection&& o) noexcept { *this = std::move(o); }
  SignalConnection& operator=(SignalConnection&& o) noexcept {
    if (this != &o) {
      disconnect();
      instance_ = o.instance_;
      id_ = o.id_;
      if (instance_) {
        g_object_remove_weak_pointer(G_OBJECT(instance_), &o.instance_);
        g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
      }
      o.instance_ = nullptr;
      o.id_ = 0;
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }
  void disconnect() {
    if (instance_) {
      if (id_ && g_signal_handler_is_connected(instance_, id_)) g_signal_handler_disconnect(instance_, id_);
      g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
    }
    instance_ = nullptr;
    id_ = 0;
  }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

// A GLib source id, removed when the holder goes.
class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) : id_(id) {}
  SourceId(const SourceId&) = delete;
  SourceId& operator=(const SourceId&) = delete;
  SourceId(SourceId&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  SourceId& operator=(SourceId&& o) noexcept { reset(); id_ = std::exchange(o.id_, 0); return *this; }
  ~SourceId() { reset(); }
  void reset() { if (id_) g_source_remove(id_); id_ = 0; }
  // The source removed itself (its callback returned G_SOURCE_REMOVE).
  void forget() { id_ = 0; }

 private:
  guint id_ = 0;
};

}  // namespace tw::fw
