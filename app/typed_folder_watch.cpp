/*
 * Listens to GTK's dialog responses while a folder chooser is up. The constructor installs an
 * emission hook, on_response notes a folder that is absent at OK, and the destructor takes the
 * hook out. Once the chooser has answered, undo_made_folder compares its answer with that note. If
 * a toolkit function cannot be found, nothing is hooked or noted.
 */
#include "app/typed_folder_watch.h"

#include "core/file_names.h"

#include <wx/dir.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cstdint>
#include <dlfcn.h>
#include <type_traits>

namespace {

// The few GLib and GTK calls needed, found at run time in the toolkit the
// program already runs on (its headers are not needed for them).
struct gvalue {
  // Must match GLib's GValue in size, since on_response steps through an array of them.
  size_t type;
  uint64_t data[2];
};
using emission_hook = int (*)(void *, unsigned, const void *, void *);
struct gtk_calls {
  size_t (*dialog_type)();
  unsigned (*lookup)(const char *, size_t);
  unsigned long (*add_hook)(unsigned, unsigned, emission_hook, void *, void (*)(void *));
  void (*remove_hook)(unsigned, unsigned long);
  void *(*value_object)(const gvalue *);
  int (*value_int)(const gvalue *);
  char *(*filename)(void *);
  void (*free)(void *);
  bool ok = false;
};

const gtk_calls &gtk() {
  // Looked up once, at the first call; one missing function leaves ok false.
  static const gtk_calls calls = [] {
    gtk_calls c;
    auto find = [](auto &fn, const char *name) {
      fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(RTLD_DEFAULT, name));
    };
    find(c.dialog_type, "gtk_dialog_get_type");
    find(c.lookup, "g_signal_lookup");
    find(c.add_hook, "g_signal_add_emission_hook");
    find(c.remove_hook, "g_signal_remove_emission_hook");
    find(c.value_object, "g_value_get_object");
    find(c.value_int, "g_value_get_int");
    find(c.filename, "gtk_file_chooser_get_filename");
    find(c.free, "g_free");
    c.ok = c.dialog_type && c.lookup && c.add_hook && c.remove_hook && c.value_object && c.value_int && c.filename &&
           c.free;
    return c;
  }();
  return calls;
}

constexpr int gtk_response_accept = -3;

} // namespace

typed_folder_watch::typed_folder_watch(wxDirDialog &chooser) : chooser_(chooser.GetHandle()) {
  const gtk_calls &g = gtk();
  if (!g.ok || !chooser_) return;
  signal_ = g.lookup("response", g.dialog_type());
  if (signal_) hook_ = g.add_hook(signal_, 0, &typed_folder_watch::on_response, this, nullptr);
}

typed_folder_watch::~typed_folder_watch() {
  // The hook holds a pointer to this object, so it must not outlive it.
  if (hook_) gtk().remove_hook(signal_, hook_);
}

// Runs before any handler of the response, so before the chooser makes anything.
int typed_folder_watch::on_response(void *, unsigned n, const void *values, void *self) {
  auto &w = *static_cast<typed_folder_watch *>(self);
  const gtk_calls &g = gtk();
  const auto *v = static_cast<const gvalue *>(values);
  // The hook hears the responses of every dialog: value 0 is the dialog, value 1 its response.
  if (n < 2 || g.value_object(&v[0]) != w.chooser_ || g.value_int(&v[1]) != gtk_response_accept) return 1;
  if (char *name = g.filename(w.chooser_)) {
    const wxString chosen = path_text(name);
    g.free(name);
    // Not following links makes a dangling link count as existing. The first missing name is kept.
    if (!wxFileName::Exists(chosen, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW) && w.missing_.empty())
      w.missing_ = chosen;
  }
  return 1; // stay installed
}

bool typed_folder_watch::undo_made_folder(const wxString &chosen) const {
  if (missing_.empty() || chosen != missing_) return false;
  // A folder that has gained content stays, yet the answer is still true.
  if (wxDirExists(chosen) && !wxDir(chosen).HasFiles() && !wxDir(chosen).HasSubDirs()) wxRmdir(chosen);
  return true;
}
