#pragma once
// Catches the toolkit's own warnings and critical messages in-process, as GLib
// logs them for GLib, GObject, GIO, GDK and GTK, so a GUI test fails on one by
// its text. The handlers are found at run time in the toolkit the program
// runs with, as the program finds the few GLib calls it needs.

#include <dlfcn.h>

#include <string>
#include <vector>

class glib_log_capture {
public:
  glib_log_capture() {
    set_ = reinterpret_cast<set_fn>(dlsym(RTLD_DEFAULT, "g_log_set_handler"));
    remove_ = reinterpret_cast<remove_fn>(dlsym(RTLD_DEFAULT, "g_log_remove_handler"));
    if (!set_ || !remove_) return;
    for (const char *domain : domains)
      ids_.push_back(set_(domain, critical | warning, &glib_log_capture::take, this));
  }
  ~glib_log_capture() {
    for (size_t i = 0; i < ids_.size(); ++i)
      remove_(domains[i], ids_[i]);
  }
  glib_log_capture(const glib_log_capture &) = delete;
  glib_log_capture &operator=(const glib_log_capture &) = delete;

  // Whether GLib could be reached to catch anything.
  bool catching() const { return !ids_.empty(); }
  // "domain: message", one a line.
  std::string text() const {
    std::string out;
    for (const std::string &m : messages_)
      out += m + "\n";
    return out;
  }
  void clear() { messages_.clear(); }

private:
  static constexpr int critical = 1 << 3, warning = 1 << 4; // G_LOG_LEVEL_CRITICAL, G_LOG_LEVEL_WARNING
  static constexpr const char *domains[] = {"GLib", "GLib-GObject", "GLib-GIO", "Gdk", "Gtk"};
  using handler_fn = void (*)(const char *domain, int level, const char *message, void *self);
  using set_fn = unsigned (*)(const char *domain, int levels, handler_fn handler, void *self);
  using remove_fn = void (*)(const char *domain, unsigned id);

  static void take(const char *domain, int, const char *message, void *self) {
    static_cast<glib_log_capture *>(self)->messages_.push_back(std::string(domain ? domain : "") + ": " +
                                                               (message ? message : ""));
  }

  set_fn set_ = nullptr;
  remove_fn remove_ = nullptr;
  std::vector<unsigned> ids_;
  std::vector<std::string> messages_;
};
