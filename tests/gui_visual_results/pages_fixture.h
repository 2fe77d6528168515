#pragma once
// The main window with the pressure and spine tasks on, and frames of either a
// stack of parallel slices (3D data) or a probe slid sideways (a panoramic sweep).

#include "shell_fixture.h"

#include "app/control_ids.h"
#include "core/dynabuf.h"

#include <wx/ffile.h>

#include <algorithm>
#include <cmath>

class pages_fixture : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    {
      wxFFile ini(path("kelmorant.ini"), "w");
      ini.Write("RES_PRESSURE_TASK=1\nRES_SPINE_TASK=1\n");
    }
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
  }
  void TearDown() override {
    command(ID_VISUAL_BLANK);
    bufp->clear(0, 0);
    res->RES_BUF_FRAMES->write(0);
    shell_fixture::TearDown();
  }
  // `count` 8-bit frames of 80 x 60: slid 0.2 cm sideways each when `panoramic`,
  // else stacked 0.1 cm apart.
  static void load_frames(bool panoramic, int count) {
    bufp->clear(0, 0);
    for (int f = 0; f < count; ++f) {
      auto *pixels = new unsigned char[80 * 60];
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
          const double X = x + (panoramic ? 10.0 * f : 0), r = std::hypot(std::fmod(X, 70.0) - 35, y - 35.0);
          const double v = 60 + 40 * std::sin(y * 0.25) + (r < 15 ? 120 - 6 * r : 0) + 15 * std::sin(X * 0.7) + f;
          pixels[y * 80 + x] = (unsigned char)std::clamp(v, 1.0, 255.0);
        }
      bufp->images.push_back(cip_t(pixels, (unsigned short *)nullptr, 80 * 60));
      const float shift = panoramic ? 0.2f * (float)f : 0, depth = panoramic ? 0 : 0.1f * (float)f;
      bufp->positions.push_back(counted_array_ptr<float>(new float[6]{shift, 0, depth, 0, 0, 0}));
    }
    res->RES_XSCALE->write_no_changeprocs(0.02);
    res->RES_YSCALE->write_no_changeprocs(0.02);
    res->RES_BUF_WIDTH->write_no_changeprocs(80);
    res->RES_BUF_HEIGHT->write_no_changeprocs(60);
    res->RES_POS_REC->write_no_changeprocs(true);
    res->RES_BUF_FRAMES->write_no_changeprocs(count);
    res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(count / 2);
    base_res_t::make_pending_writes_happen();
    settle();
  }
  // A control's event as the main window's table receives it.
  static void send(wxEventType type, int id, int value = 0) {
    wxCommandEvent event(type, id);
    event.SetInt(value);
    main_win->GetEventHandler()->ProcessEvent(event);
  }
  static void scroll(wxEventType type, int id, int position) {
    wxScrollEvent event(type, id, position);
    main_win->GetEventHandler()->ProcessEvent(event);
  }
};
