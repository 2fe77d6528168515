#pragma once
// The globals a surface benchmark works in: the toolkit, the catalogue and
// the frame buffer, made at the start and deleted in exit order at the end
// (declare it first in main, so surfaces made later go before it).

#include "core/contour.h"
#include "core/dynabuf.h"
#include "resources/res_catalogue.h"

#include <algorithm>
#include <initializer_list>

#include <wx/init.h>
#include <wx/log.h>

struct bench_document {
  wxInitializer init;
  explicit bench_document(long frames) {
    wxLog::SetLogLevel(wxLOG_Error);
    res = new resource_t;
    bufp = new dynabuf(frames);
  }
  ~bench_document() {
    delete bufp;
    bufp = nullptr;
    delete res;
    res = nullptr;
  }
  bench_document(const bench_document &) = delete;
  bench_document &operator=(const bench_document &) = delete;
};

// Empties the frame buffer and object 0.
inline void bench_reset_document() {
  bufp->images.clear();
  bufp->positions.clear();
  res->RES_OBJECT->value[0] = contour_object();
}

// Appends a frame with this pose and, when c has vertices, c as a contour of
// object 0 on it.
inline void bench_add_frame(std::initializer_list<float> pose, const contour &c) {
  bufp->images.emplace_back();
  bufp->positions.emplace_back(new float[6]);
  std::copy(pose.begin(), pose.end(), bufp->positions.back().get());
  if (!c.vertices.empty()) res->RES_OBJECT->value[0].insert_at_frame(static_cast<int>(bufp->images.size()) - 1, c);
}
