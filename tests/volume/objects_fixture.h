#pragma once
// The CT series dicom/ct20 loaded as File, Open loads it, with the tracing of
// mask regions installed as start-up installs it, for the imports of
// structures, segmentations and label volumes and the exports.

#include "series_fixture.h"

#include "analysis/grassfire.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "volume/document_files.h"
#include "volume/object_hooks.h"

#include <cmath>

class objects_fixture : public series_fixture {
protected:
  void SetUp() override {
    series_fixture::SetUp();
    volume_object_hooks().contours_from_binary = &grassfire::discover_contours_from_binary;
  }
  void TearDown() override {
    volume_object_hooks() = object_hooks();
    series_fixture::TearDown();
  }

  // Loads the 20 slices of dicom/ct20 through the File menu's loader.
  void load_ct20() {
    put_ct20("ct20");
    ASSERT_TRUE(read_other_file(wxString::FromUTF8(at("ct20"))));
    ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
    clear_object(true, true, true, -1, -1, -1);
    base_res_t::make_pending_writes_happen();
    port.questions.clear();
    port.captions.clear();
    log->clear();
  }
  static void set_current_object(long n) {
    res->CURRENT_OBJECT->write(n);
    base_res_t::make_pending_writes_happen();
  }
  // The frame whose pose lies at height z (mm) of the ct20 stack, -1 for none.
  static int frame_at(double z_mm) {
    for (size_t i = 0; i < bufp->positions.size(); ++i)
      if (std::fabs(bufp->positions[i][2] * 10 - z_mm) < 0.01) return (int)i;
    return -1;
  }
  static int ct20_frame(int k) { return frame_at(-20 + 2 * k); }
  static contour_object &object(long i) { return res->RES_OBJECT->read(nullptr)[i]; }
  static const contour_set *set_at(long o, int frame) {
    for (const contour_set &s : object(o).sets)
      if (s.frame == frame) return &s;
    return nullptr;
  }
  static double area_at(long o, int frame) {
    const contour_set *s = set_at(o, frame);
    double a = 0;
    if (s)
      for (const contour &c : s->contours)
        a += std::fabs(c.area());
    return a;
  }
  bool logged(const std::string &text) const { return log->has(wxLOG_Warning, text); }
};
