#include "views/logic/view_keys.h"

#include <wx/defs.h>

bool key_for_menus(int key, bool control) {
  // Control with an arrow moves the 3D view.
  return control && key != WXK_LEFT && key != WXK_RIGHT && key != WXK_UP && key != WXK_DOWN;
}
