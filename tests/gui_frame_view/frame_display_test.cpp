// The frame as the view shows it: the converter's colours pixel for pixel (through
// a blitted texture, or drawn as pixels under OpenGL 2), upside down on request, and
// 16-bit data through the display window.

#include "frame_view_fixture.h"
#include "support/write_passes.h"

#include "volume/windowing.h"

TEST_F(frame_view_fixture, shows_the_converters_picture_at_zoom_one) {
  res->RES_LOCK_ZOOM->write(true);
  show(700, 500);
  const std::vector<unsigned char> frame = pattern(512, 256);
  load(512, 256, {frame});
  ASSERT_TRUE(canvas->view.have_image);
  EXPECT_EQ(canvas->use_gl3, !pixels_path());
  EXPECT_EQ(canvas->texture != 0, !pixels_path());
  EXPECT_EQ(canvas->view.visible_width, 512);
  EXPECT_EQ(canvas->view.visible_height, 256);

  const wxString shown = dir + "/shown.png", expected = dir + "/expected.png";
  dump_picture(canvas, shown, wxBITMAP_TYPE_PNG);
  save_png(converted(frame.data(), 512, 256, 512, 256), expected);
  EXPECT_EQ(identify("%wx%h", shown), "512x256"); // only the image's part of the window
  EXPECT_EQ(differing_pixels(shown, expected), 0);

  // Around the image: the background.
  const std::vector<unsigned char> window = canvas->window_pixels();
  EXPECT_EQ(at(window, 700, 600, 400), wxColour(0x80, 0x80, 0x80));
  EXPECT_EQ(at(window, 100, 100, 100), wxColour(0x80, 0x80, 0x80));
}

TEST_F(frame_view_fixture, upside_down_mirrors_the_frame_and_the_overlays) {
  res->RES_LOCK_ZOOM->write(true);
  show(700, 500);
  const std::vector<unsigned char> frame = pattern(512, 256);
  load(512, 256, {frame});
  calipers_t c;
  c.first = {100, 20};
  c.first_set = true;
  res->RES_CALIPERS->write(c);
  res->RES_TOOL->write(tool_selection_t(4));
  const int top = 499; // window row of image row 0
  std::vector<unsigned char> upright = canvas->window_pixels();
  EXPECT_EQ(at(upright, 700, 100, top - 20), wxColour(0, 255, 255));

  res->RES_INVERT_BSCAN->write(true);
  std::vector<unsigned char> mirrored = canvas->window_pixels();
  // Image row 20 is 20 rows up from the image's bottom edge (window row 500 − 256).
  EXPECT_EQ(at(mirrored, 700, 100, 244 + 20), wxColour(0, 255, 255));
  EXPECT_NE(at(mirrored, 700, 100, top - 20), wxColour(0, 255, 255));
  // Away from the cross, every image row is the upright one turned over.
  int differing = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 200; x < 512; ++x)
      differing += at(upright, 700, x, top - y) != at(mirrored, 700, x, 244 + y);
  EXPECT_EQ(differing, 0);
}

TEST_F(frame_view_fixture, sixteen_bit_frames_show_through_the_display_window) {
  res->RES_LOCK_ZOOM->write(true);
  dicom_utility::dicom.loaded = true;
  res->RES_DICOM_WIN_CENTRE->write(1000.0);
  res->RES_DICOM_WIN_WIDTH->write(400.0);
  show(400, 300);
  std::vector<unsigned short> frame(64 * 48);
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] = (unsigned short)(700 + (i * 7) % 600);
  load(64, 48, {}, {frame});
  ASSERT_TRUE(canvas->view.have_image);
  const window_map map = window_coefficients(1.0, 0.0, 1000.0, 400.0);
  std::vector<unsigned char> levels(frame.size());
  for (size_t i = 0; i < frame.size(); ++i)
    levels[i] = window_level(map, frame[i]);
  const wxString shown = dir + "/shown16.png", expected = dir + "/expected16.png";
  dump_picture(canvas, shown, wxBITMAP_TYPE_PNG);
  save_png(converted(levels.data(), 64, 48, 64, 48), expected);
  EXPECT_EQ(differing_pixels(shown, expected), 0);

  // A new window re-windows the frame at once.
  res->RES_DICOM_WIN_WIDTH->write(4000.0);
  res->RES_DICOM_REDRAW->write(-1, -2, -2, -2);
  const window_map wide = window_coefficients(1.0, 0.0, 1000.0, 4000.0);
  for (size_t i = 0; i < frame.size(); ++i)
    levels[i] = window_level(wide, frame[i]);
  dump_picture(canvas, shown, wxBITMAP_TYPE_PNG);
  save_png(converted(levels.data(), 64, 48, 64, 48), expected);
  EXPECT_EQ(differing_pixels(shown, expected), 0);
}

TEST_F(frame_view_fixture, without_frames_only_the_background) {
  res->RES_BACKGROUND->write("#204060");
  res->RES_SEE_MARK->write(true);
  show(300, 200);
  EXPECT_FALSE(canvas->view.have_image);
  const std::vector<unsigned char> window = canvas->window_pixels();
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 300; x += 7)
      ASSERT_EQ(at(window, 300, x, y), wxColour(0x20, 0x40, 0x60)) << x << "," << y;
}

TEST_F(frame_view_fixture, a_fit_rounding_up_still_hangs_the_picture_from_the_top_row) {
  show(600, 400);
  // 500 × 256 fitted at 1.2 is 307.2 rows high: zoomed 308, shown 307, from row 93 up.
  std::vector<unsigned char> frame(500 * 256, 30);
  std::fill_n(frame.begin(), 500, 250); // a bright top row
  load(500, 256, {frame});
  ASSERT_DOUBLE_EQ(canvas->view.zoom_x, 1.2);
  ASSERT_EQ(canvas->view.zoomed_height, 308);
  ASSERT_EQ(canvas->view.visible_height, 307);
  const wxColour background(0x80, 0x80, 0x80);
  for (bool invert : {false, true}) {
    res->RES_INVERT_BSCAN->write(invert);
    const std::vector<unsigned char> px = canvas->window_pixels();
    const int top = invert ? 93 : 399, bottom = invert ? 399 : 93; // window rows of image rows 0 and 255
    EXPECT_EQ(at(px, 600, 10, 92), background) << invert;
    EXPECT_GT(at(px, 600, 10, top).Red(), 200) << invert;
    EXPECT_LT(at(px, 600, 10, bottom).Red(), 60) << invert;
    EXPECT_EQ(canvas->window_mapping().y(0), top) << invert; // overlays lie on the picture

    // The screenshot holds exactly what the window shows there.
    wxImage expected(600, 307);
    for (int y = 0; y < 307; ++y)
      for (int x = 0; x < 600; ++x) {
        const wxColour c = at(px, 600, x, 399 - y);
        expected.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
      }
    const wxString shown = dir + "/fitted.png", window = dir + "/fitted_window.png";
    dump_picture(canvas, shown, wxBITMAP_TYPE_PNG);
    save_png(expected, window);
    EXPECT_EQ(identify("%wx%h", shown), "600x307");
    EXPECT_EQ(differing_pixels(shown, window), 0) << invert;
  }
}

TEST_F(frame_view_fixture, a_frame_shorter_than_the_frame_size_is_not_read_past_its_end) {
  res->RES_LOCK_ZOOM->write(true);
  show(300, 200);
  const int64_t held = 64 * 20; // a 64 × 48 frame with only 20 rows of pixels
  auto *pixels = new unsigned char[held];
  std::fill_n(pixels, held, 200);
  bufp->images.push_back(cip_t(pixels, (unsigned short *)nullptr, held));
  res->RES_BUF_WIDTH->write_no_changeprocs(64);
  res->RES_BUF_HEIGHT->write_no_changeprocs(48);
  res->RES_BUF_FRAMES->write_no_changeprocs(1);
  res->IM->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
  const std::vector<unsigned char> window = canvas->window_pixels();
  EXPECT_TRUE(canvas->rgba.empty());
  for (int y = 0; y < 200; y += 5)
    for (int x = 0; x < 300; x += 5)
      ASSERT_EQ(at(window, 300, x, y), wxColour(0x80, 0x80, 0x80)) << x << "," << y;
}
