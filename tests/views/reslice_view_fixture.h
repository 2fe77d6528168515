#pragma once
// The reslice and corner views without a window: the catalogue, planes given
// stand-in engines (never called: the services are faked) and an analytic
// plane image served in their place.

#include "fake_port.h"

#include "resources/res_catalogue.h"
#include "support/analytic_plane.h"
#include "support/store_fixture.h"
#include "views/logic/editor_host.h"
#include "views/logic/reslice_source.h"

#include <vector>

class reslice_view_fixture : public catalogue_fixture {
protected:
  fake_port port;
  int anchor = 0;
  std::vector<unsigned char> image;
  long snap_frame = -1;
  vertex2d snap_to;

  void SetUp() override {
    catalogue_fixture::SetUp();
    reslice_view_services &s = reslice_services();
    s.plane_image = [this](const reslice_info &p, long *w, long *h) { return analytic_plane_image(image, p, w, h); };
    s.snap_landmark = [this](const reslice_info &, vertex2d &p) {
      if (snap_frame >= 0) p = snap_to;
      return snap_frame;
    };
  }
  void TearDown() override {
    for (int i = 0; i < 4; ++i)
      plane(i).engine = nullptr;
    reset_reslice_services();
    catalogue_fixture::TearDown();
  }
  static reslice_info &plane(int k) { return res->RES_RESLICE->value[k]; }
  void give_engine(int k, bool located = true) {
    plane(k).engine = reinterpret_cast<reslice_internals *>(&anchor);
    plane(k).located = located;
  }
};

// Named apart from the frame editor's double: both live in one test program.
struct reslice_host : editor_host {
  long tool_calls = 0, map_choice_resets = 0;
  long set_tool(long n) override {
    ++tool_calls;
    const long before = res->RES_TOOL->read(nullptr);
    res->RES_TOOL->write(tool_selection_t(n - 1));
    return before + 1;
  }
  void status_text(const wxString &) override {}
  bar_values scroll_bar(bool) override { return {}; }
  void reset_volume_map_choice() override { ++map_choice_resets; }
};
