// The visual pages' save buttons write the shown plane's image through the file
// dialog's name and type; the widgets sit on their pages.

#include "shell_fixture.h"

#include "analysis/reslice_internals.h"
#include "app/control_ids.h"
#include "core/dynabuf.h"
#include "support/command_output.h"
#include "views/trackball.h"
#include "views/trackgrid.h"

#include <wx/filename.h>
#include <wx/image.h>

namespace {

// Checks the reslice and ortho pages over a small data set built in memory, comparing the pictures
// saved with the state of the planes shown. SetUp fills the frame buffer and the resources that
// describe it. The tests then switch pages by command and settle before reading a plane from
// RES_RESLICE. A scripted_port stands in for the file dialog, giving the name and type and
// recording the titles.
class reslice_save : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    // Three posed 8-bit frames of a ramp.
    bufp->clear(0, 0);
    for (int f = 0; f < 3; ++f) {
      auto *pixels = new unsigned char[32 * 32];
      // The ramp runs along each row, from 1 to 218 in frame 0. Frame 2 adds 40, so its last
      // column comes to 258, which the cast wraps to 2.
      for (int i = 0; i < 32 * 32; ++i)
        pixels[i] = (unsigned char)(1 + (i % 32) * 7 + f * 20);
      bufp->images.push_back(cip_t(pixels, (unsigned short *)nullptr, 32 * 32));
      // Only the third of the six values differs between frames: -0.1, 0 and 0.1.
      bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, 0.1f * (float)(f - 1), 0, 0, 0}));
    }
    // These values must agree with the loop above: 32 by 32 pixels a frame, and 3 frames.
    res->RES_BUF_WIDTH->write_no_changeprocs(32);
    res->RES_BUF_HEIGHT->write_no_changeprocs(32);
    res->RES_POS_REC->write_no_changeprocs(true);
    res->RES_BUF_FRAMES->write_no_changeprocs(3);
    base_res_t::make_pending_writes_happen();
    settle();
  }
  void TearDown() override {
    // The blank page leaves plane 0 without an engine, so this comes before the frames are
    // emptied.
    command(ID_VISUAL_BLANK);
    bufp->clear(0, 0);
    res->RES_BUF_FRAMES->write(0);
    shell_fixture::TearDown();
  }
  static std::string identify(const wxString &file) {
    int status = 0;
    // Error text joins the output, so a missing file fails the comparison and shows why.
    return command_output("identify -format '%m %w %h' '" + file.utf8_string() + "' 2>&1", &status);
  }
};

} // namespace

TEST_F(reslice_save, the_save_buttons_write_the_shown_planes_image) {
  // A bare name takes the extension of the chosen type, so "slice" with filter 1 becomes
  // slice.jpeg. "slice.old" keeps its name and is written as PNG.
  const struct {
    int page, button, plane;
    const char *title, *typed;
    int filter;
    const char *written, *magick;
  } cases[] = {
      {ID_VISUAL_RESLICE, ID_RESLICE_SAVE, 0, "Save reslice as", "slice", 1, "slice.jpeg", "JPEG"},
      {ID_VISUAL_RESLICE, ID_RESLICE_SAVE, 0, "Save reslice as", "slice.old", 0, "slice.old", "PNG"},
      {ID_VISUAL_ORTHO, ID_ORTHO_SAVE_LEFT, 2, "Save left reslice as", "left", 3, "left.tiff", "TIFF"},
      {ID_VISUAL_ORTHO, ID_ORTHO_SAVE_RIGHT, 1, "Save right reslice as", "right", 2, "right.bmp", "BMP3"},
  };
  for (const auto &c : cases) {
    command(c.page);
    settle();
    const reslice_info &plane = res->RES_RESLICE->value[c.plane];
    ASSERT_NE(plane.engine, nullptr) << c.title;
    scripted_port port;
    // Declared after the port, so the guard is destroyed before the object it points to.
    port_guard guard(&port);
    port.files.push_back(path(c.typed));
    port.filters.push_back(c.filter);
    button(c.button);
    ASSERT_EQ(port.chooser_messages.size(), 1u);
    EXPECT_EQ(port.chooser_messages[0], c.title);
    EXPECT_EQ(identify(path(c.written)),
              std::string(c.magick) + " " + std::to_string(plane.width) + " " + std::to_string(plane.height))
        << c.written;
  }
  // The toolbar icons still load after the saves.
  main_win->LoadToolbarIcons(1);
  for (int slot : {3, 8, 16})
    EXPECT_TRUE(main_win->toolbar_bitmaps[slot].IsOk()) << slot;
}

TEST_F(reslice_save, a_plane_without_its_page_saves_nothing) {
  command(ID_VISUAL_BLANK);
  settle();
  ASSERT_EQ(res->RES_RESLICE->value[0].engine, nullptr);
  scripted_port port;
  port_guard guard(&port);
  port.files.push_back(path("none"));
  button(ID_RESLICE_SAVE);
  EXPECT_EQ(port.chooser_messages.size(), 1u); // the dialog was shown all the same
  EXPECT_FALSE(wxFileName::Exists(path("none.png")));
}

TEST_F(reslice_save, the_pages_hold_the_plane_widgets) {
  const struct {
    wxWindow *widget;
    int plane;
  } cases[] = {{main_win->reslice_trackball, 0},     {main_win->reslice_trackgrid, 0},
               {main_win->reslice_trackzgrid, 0},    {main_win->ortho_left_trackgrid, 2},
               {main_win->ortho_right_trackgrid, 1}, {main_win->ortho_left_trackzgrid, 2},
               {main_win->ortho_right_trackzgrid, 1}};
  for (const auto &c : cases) {
    ASSERT_NE(c.widget, nullptr);
    // The cast is unchecked: a widget added to the table must derive from plane_widget_canvas.
    EXPECT_EQ(static_cast<plane_widget_canvas *>(c.widget)->plane_index, c.plane) << c.widget->GetName();
  }
  command(ID_VISUAL_RESLICE);
  settle();
  EXPECT_TRUE(main_win->reslice_trackball->IsShownOnScreen());
  const wxSize ball = main_win->reslice_trackball->GetSize(), z = main_win->reslice_trackzgrid->GetSize();
  EXPECT_EQ(ball.x, ball.y);
  // A ball 100 wide needs a strip 200 by 25.
  EXPECT_EQ(z.x, 2 * ball.x);
  EXPECT_EQ(z.y, ball.x / 4);
  // An arrow on the trackzgrid moves plane 0 along its normal.
  const reslice_info &plane = res->RES_RESLICE->value[0];
  // Copies, because `plane` is a reference and its centre changes with the key.
  const vertex3d before = plane.centre, n = plane.normal;
  wxKeyEvent up(wxEVT_KEY_DOWN);
  up.m_keyCode = WXK_RIGHT;
  main_win->reslice_trackzgrid->OnKey(up);
  const double m = (double)res->RES_CURSOR_MOVEMENT->value;
  // The movement is scaled by the mean of the two pixel scales: 2 with scales 0.1 and 0.3 gives
  // 0.4.
  const double step = m * (res->RES_XSCALE->value + res->RES_YSCALE->value) / 2;
  EXPECT_NEAR((plane.centre - before).dot(n), step, 1e-12);
}
