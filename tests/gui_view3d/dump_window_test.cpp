// Screenshots of the 3D view: the window as the screen shows it, the right way up
// and exactly as wide, in each format with its options; a save that cannot be
// made says so and writes nothing.

#include "support/write_passes.h"
#include "view3d_fixture.h"

#include <wx/image.h>

namespace {

// The test's pass: the top half of the window red and opaque.
void red_top_half(outline_canvas &c) {
  const int w = c.view.client_width, h = c.view.client_height;
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, h - h / 2, w, h / 2);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

} // namespace

TEST_F(view3d_fixture, a_101_pixel_window_saves_101_pixels_red_on_top_as_the_screen_shows_it) {
  drawing = red_top_half;
  show(101, 80);
  const wxString shot = dir + "/shot.png", screen = dir + "/screen.png";
  ASSERT_TRUE(dump_picture(canvas, shot, wxBITMAP_TYPE_PNG));
  EXPECT_EQ(run("identify -format %wx%h " + shot), "101x80");
  wxImage image(shot, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(wxColour(image.GetRed(50, 0), image.GetGreen(50, 0), image.GetBlue(50, 0)), wxColour(255, 0, 0));
  EXPECT_EQ(wxColour(image.GetRed(100, 79), image.GetGreen(100, 79), image.GetBlue(100, 79)), wxColour(128, 128, 128));
  // The same pixels as the screen: ImageMagick's picture of the window.
  pump();
  const wxPoint corner = canvas->ClientToScreen(wxPoint(0, 0));
  ASSERT_EQ(wxExecute(wxString::Format("import -window root -crop 101x80+%d+%d +repage %s", corner.x, corner.y, screen),
                      wxEXEC_SYNC),
            0);
  wxArrayString out, err;
  wxExecute("compare -metric AE " + shot + " " + screen + " null:", out, err, wxEXEC_SYNC);
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err[0], "0");
}

TEST_F(view3d_fixture, formats_quality_and_transparency) {
  drawing = red_top_half;
  show(64, 48);
  const struct {
    wxBitmapType type;
    const char *name;
    bool can_hold_alpha;
  } cases[] = {{wxBITMAP_TYPE_PNG, "s.png", true},
               {wxBITMAP_TYPE_TIFF, "s.tiff", true},
               {wxBITMAP_TYPE_BMP, "s.bmp", false},
               {wxBITMAP_TYPE_JPEG, "s.jpeg", false}};
  for (bool constant : {false, true}) {
    res->RES_BACKGROUND_CONST->write(constant);
    for (const auto &c : cases) {
      const wxString file = dir + "/" + c.name;
      ASSERT_TRUE(dump_picture(canvas, file, c.type)) << c.name;
      const wxString alpha = run("identify -format %A " + file);
      EXPECT_EQ(alpha == "True" || alpha == "Blend", constant && c.can_hold_alpha) << c.name << " " << alpha;
    }
  }
  EXPECT_EQ(run("identify -format %Q " + dir + "/s.jpeg"), "95");
  // The background is transparent, what was drawn opaque.
  EXPECT_EQ(run("convert " + dir + "/s.png -format %[fx:p{1,47}.a],%[fx:p{1,0}.a] info:"), "0,1");
  EXPECT_EQ(run("convert " + dir + "/s.tiff -format %[fx:p{1,47}.a],%[fx:p{1,0}.a] info:"), "0,1");
}

TEST_F(view3d_fixture, a_save_into_a_missing_folder_fails_with_an_error) {
  show(64, 48);
  const wxString file = dir + "/missing/shot.png";
  EXPECT_FALSE(dump_picture(canvas, file, wxBITMAP_TYPE_PNG));
  EXPECT_TRUE(
      log.has(wxLOG_Error, ("Unable to save the image file " + file + ": No such file or directory.\n").ToStdString()))
      << log.dump();
  EXPECT_FALSE(wxFileExists(file));
}
