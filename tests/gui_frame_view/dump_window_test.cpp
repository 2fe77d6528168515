// Screenshots of the frame view: the shown part of the image as the screen shows
// it, in each of the four formats, leaving the toolkit's other image handlers.

#include "frame_view_fixture.h"
#include "support/write_passes.h"

TEST_F(frame_view_fixture, a_narrow_window_saves_its_part_top_row_first) {
  res->RES_LOCK_ZOOM->write(true);
  show(101, 300);
  const std::vector<unsigned char> frame = pattern(512, 256);
  load(512, 256, {frame});
  ASSERT_EQ(canvas->view.visible_width, 101);
  const wxString shown = dir + "/narrow.png", expected = dir + "/narrow_expected.png";
  dump_picture(canvas, shown, wxBITMAP_TYPE_PNG);
  EXPECT_EQ(identify("%wx%h", shown), "101x256");
  save_png(converted(frame.data(), 512, 256, 101, 256), expected);
  EXPECT_EQ(differing_pixels(shown, expected), 0);
  // The converter's picture is top row first: so is the file.
}

TEST_F(frame_view_fixture, every_format_is_readable_and_jpeg_has_quality_95) {
  res->RES_LOCK_ZOOM->write(true);
  show(300, 200);
  load(120, 80, {pattern(120, 80)});
  const struct {
    wxBitmapType type;
    const char *name, *format;
  } cases[] = {{wxBITMAP_TYPE_BMP, "shot.bmp", "BMP"},
               {wxBITMAP_TYPE_TIF, "shot.tif", "TIFF"},
               {wxBITMAP_TYPE_JPEG, "shot.jpg", "JPEG"},
               {wxBITMAP_TYPE_PNG, "shot.png", "PNG"}};
  for (const auto &c : cases) {
    dump_picture(canvas, dir + "/" + c.name, c.type);
    const wxString found = identify("%m:%wx%h", dir + "/" + c.name);
    EXPECT_TRUE(found.StartsWith(c.format)) << c.name << " " << found;
    EXPECT_TRUE(found.EndsWith(":120x80")) << c.name << " " << found;
  }
  EXPECT_EQ(identify("%Q", dir + "/shot.jpg"), "95");
  // The lossless ones hold the same picture.
  EXPECT_EQ(differing_pixels(dir + "/shot.bmp", dir + "/shot.png"), 0);
  EXPECT_EQ(differing_pixels(dir + "/shot.tif", dir + "/shot.png"), 0);
  // Other code still finds its readers afterwards.
  for (const char *name : {"shot.tif", "shot.jpg", "shot.bmp"}) {
    wxImage back(dir + "/" + name);
    EXPECT_TRUE(back.IsOk()) << name;
    EXPECT_EQ(back.GetSize(), wxSize(120, 80)) << name;
  }
}
