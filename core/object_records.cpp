// Object operations that touch only the records: adding a contour in frame
// order, the default palette and the tables handed to volume rendering.

#include "core/objects.h"

#include <algorithm>
#include <vector>

// The sets stay in ascending frame order with one set for each frame. The search stops at the
// first frame not below the new one: an equal frame gains the contour, otherwise a new set goes in
// before it, or at the end. Inserting invalidates iterators held into sets.
std::vector<contour_set>::iterator contour_object::insert_at_frame(int frame, const contour &c) {
  auto it = std::find_if(sets.begin(), sets.end(), [frame](const contour_set &s) { return s.frame >= frame; });
  if (it != sets.end() && it->frame == frame) {
    it->contours.push_back(c);
    // The former area does not cover the added contour.
    it->area = -1.0;
    return it;
  }
  contour_set fresh;
  fresh.contours.push_back(c);
  fresh.frame = frame;
  fresh.area = -1.0;
  fresh.centroid = vertex2d(0.0, 0.0);
  return sets.insert(it, std::move(fresh));
}

colour_t object_palette_colour(long object) {
  static const double hue[6][3] = {{1.0, 1.0, 0.2}, {0.2, 1.0, 0.0}, {0.1, 0.7, 1.0},
                                   {0.4, 0.3, 1.0}, {0.9, 0.1, 0.2}, {1.0, 0.5, 0.0}};
  static const double shade[5][2] = {{1.0, 0.0}, {0.4, 0.6}, {0.7, 0.0}, {0.7, 0.3}, {0.4, 0.0}};
  const long i = object < 0 ? 0 : object;
  const double *h = hue[i % 6];
  const double *s = shade[(i / 6) % 5];
  // Scale and offset of a shade add up to at most 1, so a channel stays within 255. Object 7 takes
  // hue 1 and shade 1: red is (0.2 * 0.4 + 0.6) * 255, cut to 173.
  auto channel = [&](double c) { return static_cast<unsigned char>(static_cast<int>((c * s[0] + s[1]) * 255.0)); };
  return colour_t(channel(h[0]), channel(h[1]), channel(h[2]), 255);
}

const wxString &default_object_name(long object) {
  static const std::vector<wxString> names = [] {
    std::vector<wxString> n(user_objects);
    for (long i = 0; i < user_objects; ++i)
      n[(size_t)i] = wxString::Format("Object %li", i);
    return n;
  }();
  // Numbers outside the range share the nearest name: -1 gives "Object 0" and 200 gives "Object
  // 199".
  return names[(size_t)std::clamp<long>(object, 0, user_objects - 1)];
}

void create_object_maps(const contour_object *objects, float *rgba, float *material) {
  rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
  if (material) material[0] = 0.4f, material[1] = 0.0f, material[2] = 0.0f;
  if (!objects) return;
  // k runs to 200, so objects 0 to 199 are read and the shape model's record is not.
  for (int k = 1; k < object_records; ++k) {
    const contour_object &o = objects[k - 1];
    float *c = rgba + 4 * k;
    c[0] = o.colour.Red() / 255.0f;
    c[1] = o.colour.Green() / 255.0f;
    c[2] = o.colour.Blue() / 255.0f;
    c[3] = static_cast<float>(o.opacity);
    if (material) {
      float *m = material + 3 * k;
      m[0] = static_cast<float>(o.roughness);
      m[1] = static_cast<float>(o.metallic);
      m[2] = static_cast<float>(o.anisotropy);
    }
  }
}
