// The Panorama and Pressure pages make the panorama of an in-plane sweep, the
// centre view shows it, the page's buttons step its alignment and save it, and
// other pages drop it. A picture for a person to look at:
// build/tests/panorama_page.png.

#include "shell_fixture.h"

#include "analysis/panorama_internals.h"
#include "app/control_ids.h"
#include "core/dynabuf.h"
#include "support/command_output.h"
#include "support/scripted_port.h"
#include "views/centre_canvas.h"

#include <wx/ffile.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include <cmath>

namespace {

// Builds a synthetic sweep in the frame buffer, then drives the main window's menu and button
// commands over it and checks the resulting panorama object, the screen and the saved files. The
// set-up fills images and positions first and publishes the matching scales and counts after them,
// so each test starts from a complete sweep. Both tests reach the panorama through RES_PANORAMA,
// which a page command fills. Saving goes through a scripted file chooser, and an outside program
// reads back the format and size.
class panorama_page : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    {
      // The inner block closes the file, so the setting is on disk before start runs.
      wxFFile ini(path("kelmorant.ini"), "w");
      ini.Write("RES_PRESSURE_TASK=1\n");
    }
    ASSERT_TRUE(start({"dir=" + home}));
    // 24 frames of 160 x 120 sliding 0.4 cm sideways each over a scene of
    // rings and layers, as a probe slid along the skin would see it.
    bufp->clear(0, 0);
    for (int f = 0; f < 24; ++f) {
      auto *pixels = new unsigned char[160 * 120];
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
          // X is the scene column under pixel x. A frame moves 0.4 cm, which at 0.02 cm per pixel
          // is 20 columns, so column 20 of frame 0 and column 0 of frame 1 show the same point.
          // The shift here must stay in step with the positions and RES_XSCALE below.
          const double X = x + 20.0 * f, r = std::hypot(std::fmod(X, 140.0) - 70, y - 70.0);
          const double v = 60 + 40 * std::sin(y * 0.25) + (r < 30 ? 120 - 3 * r : 0) + 15 * std::sin(X * 0.7);
          // The sum stays between 5 and 235, so the clamp leaves this pattern unaltered.
          pixels[y * 160 + x] = (unsigned char)std::clamp(v, 1.0, 255.0);
        }
      bufp->images.push_back(cip_t(pixels, (unsigned short *)nullptr, 160 * 120));
      bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0.4f * (float)f, 0, 0, 0, 0, 0}));
    }
    // These writes are held back and released together below, so nothing reacts to a width, height
    // or frame count that disagrees with the others.
    res->RES_XSCALE->write_no_changeprocs(0.02);
    res->RES_YSCALE->write_no_changeprocs(0.02);
    res->RES_BUF_WIDTH->write_no_changeprocs(160);
    res->RES_BUF_HEIGHT->write_no_changeprocs(120);
    res->RES_POS_REC->write_no_changeprocs(true);
    res->RES_BUF_FRAMES->write_no_changeprocs(24);
    res->RES_BUF_CURRENT_FRAME->write_no_changeprocs(12);
    base_res_t::make_pending_writes_happen();
    settle();
  }
  void TearDown() override {
    // Leaves the page while the frames still exist, then empties the buffer.
    command(ID_VISUAL_BLANK);
    bufp->clear(0, 0);
    res->RES_BUF_FRAMES->write(0);
    shell_fixture::TearDown();
  }
};

TEST_F(panorama_page, the_panorama_page_shows_saves_and_drops_the_panorama) {
  command(ID_VISUAL_PANORAMA);
  settle(100);
  panorama_internals *p = res->RES_PANORAMA->value;
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->keep_size);
  EXPECT_TRUE(p->is_panoramic_data());
  ASSERT_NE(main_win->panorama_status, nullptr);
  EXPECT_EQ(main_win->panorama_status->GetLabel(), "Data does appear to be panoramic");
  int w, h;
  p->get_panorama_size(&w, &h);
  // 23 steps of 20 pixels plus one frame width plus 1 gives 621.
  EXPECT_EQ(w, 23 * 20 + 160 + 1);
  EXPECT_EQ(h, 121);
  const wxImage shot = screen_picture("panorama_page.png");
  ASSERT_TRUE(shot.IsOk());
  // The centre view shows grey data where the panorama is, not its background.
  const wxPoint mid = main_win->centre_win->ClientToScreen(
      wxPoint(main_win->centre_win->GetClientSize().x / 2, main_win->centre_win->GetClientSize().y / 2));
  ASSERT_TRUE(wxRect(shot.GetSize()).Contains(mid));
  const int r = shot.GetRed(mid.x, mid.y), g = shot.GetGreen(mid.x, mid.y), b = shot.GetBlue(mid.x, mid.y);
  EXPECT_EQ(r, g);
  EXPECT_EQ(g, b);

  button(ID_PANORAMA_RELATIVE);
  EXPECT_EQ(p->relative, 1);

  scripted_port port;
  port_guard guard(&port);
  port.files.push_back(path("pano"));
  // The path has no extension; filter 1 yields .jpeg here, and filter 0 yields .png in the
  // pressure test.
  port.filters.push_back(1);
  button(ID_PANORAMA_SAVE);
  ASSERT_EQ(port.chooser_messages.size(), 1u);
  EXPECT_EQ(port.chooser_messages[0], "Save panorama as");
  int status = 0;
  // The size was read before the relative button was pressed, so this also expects that switch to
  // leave it unchanged.
  EXPECT_EQ(command_output("identify -format '%m %w %h' '" + path("pano.jpeg").utf8_string() + "'", &status),
            "JPEG " + std::to_string(w) + " " + std::to_string(h));

  // After this command p must not be used.
  command(ID_VISUAL_RESLICE);
  settle();
  EXPECT_EQ(res->RES_PANORAMA->value, nullptr);
}

TEST_F(panorama_page, the_pressure_page_keeps_its_size_and_saves_the_panoramic_sweep) {
  command(ID_VISUAL_PRESSURE);
  settle(50);
  panorama_internals *p = res->RES_PANORAMA->value;
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->keep_size);
  EXPECT_NE(res->RES_RESLICE->value[3].engine, nullptr);
  int w, h;
  p->get_panorama_size(&w, &h);
  scripted_port port;
  port_guard guard(&port);
  port.files.push_back(path("pressure"));
  port.filters.push_back(0);
  button(ID_PRESSURE_RESLICE_SAVE);
  ASSERT_EQ(port.chooser_messages.size(), 1u);
  EXPECT_EQ(port.chooser_messages[0], "Save image as");
  int status = 0;
  EXPECT_EQ(command_output("identify -format '%m %w %h' '" + path("pressure.png").utf8_string() + "'", &status),
            "PNG " + std::to_string(w) + " " + std::to_string(h));
}

} // namespace
