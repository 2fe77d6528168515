// The Ortho and Reslice views open on a CT series framing the data: its planes
// are shown whole inside the views at their first showing.

#include "shell_fixture.h"

#include "app/control_ids.h"
#include "core/reslice_info.h"
#include "support/command_output.h"
#include "support/scripted_port.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"

#include <wx/slider.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

class view_framing : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    guard = std::make_unique<port_guard>(&port);
  }
  void TearDown() override {
    guard.reset();
    shell_fixture::TearDown();
  }
  // What the X server's screen shows, as a user sees it (the toolkit's own
  // screen copy may lag behind a page change).
  static void grab(const char *file) {
    int status = 0;
    command_output(std::string("import -window root ") + file, &status);
    EXPECT_EQ(status, 0) << file;
  }
  scripted_port port;
  std::unique_ptr<port_guard> guard;
};

// A CT of 300 slices 1 mm apart, each 128 x 128 pixels of 0.7 mm: much deeper than
// wide, loaded at its first slice.
TEST_F(view_framing, the_ortho_and_reslice_views_open_framing_a_300_slice_ct) {
  int status = 0;
  const std::string ct = (fs::path(home.utf8_string()) / "ct").string();
  const std::string made =
      command_output("/usr/bin/python3 " KEL_TEST_DATA "/make/make_ct_volume.py " + ct + " 300 128", &status);
  ASSERT_EQ(status, 0) << made;
  port.dirs.push_back(wxString::FromUTF8(ct));
  command(ID_DIR_OPEN);
  settle();
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 300);
  ASSERT_EQ(res->RES_BUF_CURRENT_FRAME->read(nullptr), 0);
  const struct {
    int page;
    const char *shot;
    std::vector<std::pair<int, canvas_frame *>> views; // plane, the view showing it
  } pages[] = {{ID_VISUAL_ORTHO, "ortho_views.png", {{2, main_win->centre_win}, {1, main_win->corner_win}}},
               {ID_VISUAL_RESLICE, "reslice_view.png", {{0, main_win->centre_win}}}};
  for (const auto &p : pages) {
    command(p.page);
    settle(40);
    for (const auto &[index, view] : p.views) {
      SCOPED_TRACE(index);
      reslice_info &plane = res->RES_RESLICE->value[index];
      // Every slice lies inside the plane's image...
      vertex3d hi, lo;
      plane.find_reslice_extent(0, 299, &hi, &lo);
      EXPECT_GE(lo.x, 0);
      EXPECT_GE(lo.y, 0);
      EXPECT_LE(hi.x, plane.width);
      EXPECT_LE(hi.y, plane.height);
      // ... which takes most of it (the 30 cm of slices, not one slice's 9 cm)...
      EXPECT_GT(hi.y - lo.y + hi.x - lo.x, 0.5 * (plane.width + plane.height));
      EXPECT_GT(std::max(hi.x - lo.x, hi.y - lo.y), 400);
      // ... and the view shows the whole image.
      const canvas_model &m = *view->model;
      EXPECT_EQ(m.image_width, plane.width);
      EXPECT_EQ(m.image_height, plane.height);
      EXPECT_LE(m.zoomed_width, m.window_width);
      EXPECT_LE(m.zoomed_height, m.window_height);
      EXPECT_EQ(m.offset_x, 0);
      EXPECT_EQ(m.offset_y, 0);
    }
    grab(p.shot);
  }
  // The Reslice page's size sliders show the size the plane opened with.
  const reslice_info &plane0 = res->RES_RESLICE->value[0];
  EXPECT_EQ(main_win->reslice_width_slider->GetValue(), std::clamp(plane0.width, 24L, 5000L));
  EXPECT_EQ(main_win->reslice_height_slider->GetValue(), std::clamp(plane0.height, 24L, 5000L));
}

} // namespace
