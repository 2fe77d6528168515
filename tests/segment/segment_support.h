#pragma once
// Frames, settings and read-outs shared by the segmentation tests.

#include "core/contour.h"
#include "resources/res_catalogue.h"
#include "volume/colour_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// A w x h byte frame, row by row.
struct frame_image {
  int w = 0, h = 0;
  std::vector<unsigned char> px;

  frame_image(int w_, int h_, unsigned char fill = 0) : w(w_), h(h_), px((size_t)w_ * h_, fill) {}
  unsigned char &at(int x, int y) { return px[(size_t)y * w + x]; }
  unsigned char at(int x, int y) const { return px[(size_t)y * w + x]; }
  void rect(int x0, int y0, int x1, int y1, unsigned char v) { // inclusive corners
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        at(x, y) = v;
  }
  void disc(double cx, double cy, double r, unsigned char v) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) at(x, y) = v;
  }
  long count(unsigned char v) const {
    long n = 0;
    for (unsigned char p : px)
      n += p == v;
    return n;
  }
};

// A binary PGM (P5, maxval 255) from tests/data/segment.
inline frame_image read_pgm(const std::string &name) {
  frame_image img(0, 0);
  FILE *f = std::fopen((std::string(KEL_TEST_DATA) + "/segment/" + name).c_str(), "rb");
  if (!f) return img;
  int w = 0, h = 0, maxval = 0;
  if (std::fscanf(f, "P5 %d %d %d", &w, &h, &maxval) == 3 && std::fgetc(f) != EOF && w > 0 && h > 0) {
    img = frame_image(w, h);
    if (std::fread(img.px.data(), 1, img.px.size(), f) != img.px.size()) img = frame_image(0, 0);
  }
  std::fclose(f);
  return img;
}

// The frame size and the grey thresholds in the resources, and the threshold
// tables set directly: values from lo to hi pass, or with hi < lo those above
// lo or below hi; no exclusion and no edge rule.
inline void set_frame_and_threshold(int w, int h, long lo, long hi) {
  res->RES_BUF_WIDTH->write_no_changeprocs(w);
  res->RES_BUF_HEIGHT->write_no_changeprocs(h);
  res->RES_CMAP_GREY_LO->write_no_changeprocs(lo);
  res->RES_CMAP_GREY_HI->write_no_changeprocs(hi);
  base_res_t::make_pending_writes_happen();
  for (int v = 0; v < 256; ++v) {
    colourmap->threshold_flags[v] = hi < lo ? (v > lo || v < hi) : (v >= lo && v <= hi);
    colourmap->anti_flags[v] = 0;
  }
  colourmap->edge_threshold = 0;
}

struct segment_settings {
  bool connected = true;
  bool ridges = false;
  bool valleys = false;
  long type = 0;     // 0 "All", 1 "Holes", 2 "Body"
  long strength = 0; // concavity strength
  long range = 0;    // mm
};

inline void apply(const segment_settings &s) {
  res->RES_SEGMENT_CONNECTED->write_no_changeprocs(s.connected);
  res->RES_SEGMENT_RIDGES->write_no_changeprocs(s.ridges);
  res->RES_SEGMENT_VALLEYS->write_no_changeprocs(s.valleys);
  res->RES_SEGMENT_TYPE->write_no_changeprocs(s.type);
  res->RES_CONCAVITY_STRENGTH->write_no_changeprocs(s.strength);
  res->RES_SEGMENT_RANGE->write_no_changeprocs(s.range);
  base_res_t::make_pending_writes_happen();
}

// The pixels whose centres lie inside the set's region (even-odd over all of
// its contours), as 255 on 0.
inline frame_image rasterise(const contour_set &set, int w, int h) {
  frame_image out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int crossings = 0;
      for (const contour &c : set.contours)
        crossings += c.point_inside({x + 0.5, y + 0.5});
      out.at(x, y) = (crossings & 1) ? 255 : 0;
    }
  return out;
}

// The pixels where two masks differ, for failure output.
inline std::string mask_difference(const frame_image &got, const frame_image &want) {
  std::string out;
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x)
      if ((got.at(x, y) != 0) != (want.at(x, y) != 0))
        out += "(" + std::to_string(x) + "," + std::to_string(y) + (got.at(x, y) ? " extra) " : " missing) ");
  return out;
}
