/*
 * Gives GLib objects, strings, string arrays and errors RAII owners in the form of unique_ptr
 * deleters. SignalConnection wraps a handler id so the handler is disconnected when its owner is
 * destroyed or reassigned. It is move-only, and a moved-from one holds nothing and does nothing on
 * destruction.
 */
#pragma once

#include <glib-object.h>

#include <memory>

namespace ordavin::gtk {

// Owning references to GLib objects and allocations, released when the owner goes.
struct GObjectUnref {
  void operator()(gpointer object) const noexcept {
    if (object != nullptr) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  // g_free accepts null, so this deleter needs no check.
  void operator()(gpointer memory) const noexcept { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GStrvFree {
  void operator()(gchar** strings) const noexcept { g_strfreev(strings); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

struct GErrorFree {
  void operator()(GError* error) const noexcept {
    if (error != nullptr) g_error_free(error);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// A signal connection that is disconnected when its owner goes, so no callback reaches an
// object that no longer exists.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong id) : m_instance(instance), m_id(id) {}
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  SignalConnection(SignalConnection&& other) noexcept
      : m_instance(std::exchange(other.m_instance, nullptr)), m_id(std::exchange(other.m_id, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      m_instance = std::exchange(other.m_instance, nullptr);
      m_id = std::exchange(other.m_id, 0);
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() noexcept {
    // The is_connected check lets disconnect run after the handler was already removed, without a
    // GLib warning. The instance itself must still be alive.
    if (m_instance != nullptr && m_id != 0 && g_signal_handler_is_connected(m_instance, m_id)) {
      g_signal_handler_disconnect(m_instance, m_id);
    }
    // Clearing both fields turns a second disconnect into a no-op, such as the destructor's call
    // after an explicit one.
    m_instance = nullptr;
    m_id = 0;
  }

 private:
  gpointer m_instance = nullptr;
  gulong m_id = 0;
};

}  // namespace ordavin::gtk
