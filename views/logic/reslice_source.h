#pragma once
// What the reslice and corner views show and how they reach it: the first of
// planes 0, 3 and 2 with an image builder, or the panorama; the plane's image,
// the line where a frame cuts it and the snapping of a point to those lines.
// The calls go through reslice_view_services so that tests can serve an
// analytic image and lines in place of the builders.

#include "core/geometry.h"
#include "core/reslice_info.h"

#include <functional>

struct reslice_view_services {
  // The plane's 8-bit image (0 no data) and its size; null when there is none.
  std::function<const unsigned char *(const reslice_info &plane, long *width, long *height)> plane_image;
  // The two ends, in plane pixels, of the line where frame `frame` cuts the
  // plane; false when the plane is not located or the frame misses it.
  std::function<bool(const reslice_info &plane, long frame, vertex2d ends[2])> frame_line;
  // Moves the point to the nearest point of any frame's line and returns that
  // frame; -1 with the point unchanged when no frame cuts the plane.
  std::function<long(const reslice_info &plane, vertex2d &point)> snap_landmark;
  // The panorama: whether one is held, its image and size (null when not
  // valid), whether its sweep was judged panoramic, and frame `frame`'s four
  // corners in panorama pixels.
  std::function<bool()> panorama_held;
  std::function<const unsigned char *(int *width, int *height)> panorama_image;
  std::function<bool()> panorama_panoramic;
  std::function<bool(long frame, vertex3d corners[4])> panorama_frame;
};

// The services the views call; start-up and tests may replace any member.
reslice_view_services &reslice_services();
// Back to the real builders and lines.
void reset_reslice_services();

struct shown_source {
  int plane = -1;        // 0, 3 or 2: the shown plane; -1 none
  bool panorama = false; // the panorama is shown instead (no plane tools)
  bool any() const { return plane >= 0 || panorama; }
};

// The first of planes 0, 3, 2 with an engine; the panorama when held and
// either no plane has one or it is panoramic.
shown_source choose_source(const bool has_engine[4], bool panorama_held, bool panoramic);
// The same from RES_RESLICE and the panorama services.
shown_source current_source();
// The plane of RES_RESLICE with that index, null when out of range.
reslice_info *reslice_plane(int index);
