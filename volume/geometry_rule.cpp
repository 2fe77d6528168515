#include "volume/geometry_rule.h"

#include <wx/log.h>

#include <cmath>

bool spacing_usable(double mm) { return std::isfinite(mm) && mm >= min_spacing_mm; }

bool axes_usable(const vertex3d &x, const vertex3d &y, const vertex3d &z) {
  for (const vertex3d *v : {&x, &y, &z})
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z) || !(v->length() > 0)) return false;
  // The volume of the unit axes' box: 1 at right angles, 0 in one plane; a
  // thousandth leaves every real tilt and shear, and no rounding, on the right side.
  return std::fabs(x.norm().cross(y.norm()).dot(z.norm())) >= 1e-3;
}

bool given_axes_usable(const char *kind, const wxString &name, const char *field, const vertex3d &x, const vertex3d &y,
                       const vertex3d &z) {
  if (axes_usable(x, y, z)) return true;
  wxLogWarning("The %s file '%s' gives the %s %s, which do not point three different ways.", kind, name, field,
               axes_text(x, y, z));
  return false;
}

wxString number_text(double v) { return wxString::Format("%g", v); }

wxString vector_text(const vertex3d &v) {
  return "(" + number_text(v.x) + ", " + number_text(v.y) + ", " + number_text(v.z) + ")";
}

wxString axes_text(const vertex3d &x, const vertex3d &y, const vertex3d &z) {
  return vector_text(x) + ", " + vector_text(y) + ", " + vector_text(z);
}
