#pragma once
// The object document as text: the rows shown, every slot that holds anything
// or has properties of its own, the landmarks and the curves, numbers with
// every digit; so that a state can be compared with an earlier one exactly.

#include "core/objects.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"

#include <charconv>
#include <set>
#include <string>
#include <wx/arrstr.h>

// Whether an object's properties are those of an untouched slot.
inline bool default_properties(int i, const contour_object &o) {
  const colour_t palette = object_palette_colour(i);
  return o.name == default_object_name(i) && o.colour.r == palette.r && o.colour.g == palette.g &&
         o.colour.b == palette.b && o.opacity == 1.0 && o.roughness == 0.4 && o.metallic == 0.0 &&
         o.anisotropy == 0.0 && o.solid;
}

// Appends the shortest text that reads back as exactly v.
inline void add_number(std::string &out, double v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  out += ' ';
  out.append(buffer, r.ptr);
}

// The document as text: the rows shown; every slot that holds anything or has
// properties of its own, with its properties, its contours point by point and
// its surface's points summed; the landmarks and curves whole. Numbers carry
// every digit.
inline std::string document_text() {
  std::string s = "rows " + std::to_string(base_res_t::get_max_objects()) + "\n";
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  surface_interp *const *surfaces = res->RES_SURFACE->read(nullptr);
  for (int i = 0; i < user_objects; ++i) {
    const contour_object &o = objects[i];
    if (o.sets.empty() && !surfaces[i] && default_properties(i, o)) continue;
    s += wxString::Format("slot %d '%s' colour %d,%d,%d solid %d opacity", i, o.name, o.colour.r, o.colour.g,
                          o.colour.b, int(o.solid))
             .utf8_string();
    for (double v : {o.opacity, o.roughness, o.metallic, o.anisotropy})
      add_number(s, v);
    s += "\n";
    for (const contour_set &set : o.sets) {
      s += "  frame " + std::to_string(set.frame) + ":";
      for (const contour &c : set.contours) {
        s += c.closed ? " [" : " (";
        for (const vertex2d &v : c.vertices) {
          add_number(s, v.x);
          add_number(s, v.y);
        }
        s += c.closed ? " ]" : " )";
      }
      s += "\n";
    }
    if (surface_interp *sf = surfaces[i]) {
      const surf_t &m = *sf->get_surf();
      double sum = 0, weighted = 0;
      for (int64_t k = 0; k < m.np; ++k) {
        const vertex3d &p = m.points[k].pos;
        sum += p.x + p.y + p.z;
        weighted += double(k + 1) * (p.x - 2 * p.y + 3 * p.z);
      }
      s += wxString::Format("  surface of %lld points, %lld triangles, sums %.9g %.9g, from %d\n", (long long)m.np,
                            (long long)m.nt, sum, weighted, sf->get_assoc_object_no())
               .utf8_string();
    }
  }
  for (const landmark_t &l : *res->RES_LANDMARKS->read(nullptr)) {
    s += wxString::Format("landmark '%s' kind %d on %d at", l.name, int(l.kind), l.object).utf8_string();
    for (double v : {l.position.x, l.position.y, l.position.z, l.normal.x, l.normal.y, l.normal.z})
      add_number(s, v);
    s += "\n";
  }
  for (const curve &c : *res->RES_CURVE->read(nullptr)) {
    s += wxString::Format("curve '%s' on %d closed %d:", c.name, c.object, int(c.closed)).utf8_string();
    for (const surf_intersection_t &p : c.points)
      for (double v : {p.pos.x, p.pos.y, p.pos.z, p.normal.x, p.normal.y, p.normal.z})
        add_number(s, v);
    s += "\n";
  }
  return s;
}

// The lines of one document that the other lacks, both ways, in order.
inline std::string difference(const std::string &expected, const std::string &found) {
  const wxArrayString a = wxSplit(expected, '\n', 0), b = wxSplit(found, '\n', 0);
  auto missing = [](const wxArrayString &from, const wxArrayString &in, const char *label) {
    std::multiset<wxString> have(in.begin(), in.end());
    std::string out;
    for (const wxString &line : from) {
      auto it = have.find(line);
      if (it != have.end())
        have.erase(it);
      else
        out += std::string(label) + line.Left(400).utf8_string() + "\n";
    }
    return out;
  };
  return missing(a, b, "  expected: ") + missing(b, a, "  found:    ");
}
