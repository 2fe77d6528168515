#include "views/gl_paint_guard.h"
#include "views/gl_globals.h"

// The toolkit's weak references need std::is_base_of declared first.
#include <type_traits>
#include <wx/weakref.h>
#include <wx/window.h>

#include <vector>

namespace {

// Weak: a refused window may be destroyed before the paint that refused it ends.
std::vector<wxWeakRef<wxWindow>> &refused() {
  static std::vector<wxWeakRef<wxWindow>> windows;
  return windows;
}

} // namespace

bool begin_gl_paint(wxWindow *window) {
  if (!in_opengl_draw) {
    in_opengl_draw = true;
    return true;
  }
  for (const wxWeakRef<wxWindow> &w : refused())
    if (w.get() == window) return false;
  refused().emplace_back(window);
  return false;
}

void end_gl_paint() {
  in_opengl_draw = false;
  std::vector<wxWeakRef<wxWindow>> waiting;
  waiting.swap(refused());
  for (const wxWeakRef<wxWindow> &w : waiting)
    if (w) w->Refresh(false);
}
