// The current frame's image as a textured plane in the 3D view.

#include "scene_fixture.h"

TEST_F(scene_fixture, the_current_frame_is_textured_in_its_plane) {
  res->RES_XSCALE->write(0.02);
  res->RES_YSCALE->write(0.02);
  res->RES_RESLICE_OPACITY->write(1.0);
  show(300, 300);
  load_posed_frames(500, 300, {{0, 0, 0, 0, 0, 0}});
  vertex2d middle;
  canvas->world_to_click(vertex3d(5, 3, 0), &middle);
  res->RES_SEE_OUTLINES->write(0L); // no frame plane either
  const wxColour without = at(canvas->window_pixels(), int(middle.x), int(middle.y));
  res->RES_SEE_OUTLINES->write(1L);
  const wxColour with = at(canvas->window_pixels(), int(middle.x), int(middle.y));
  EXPECT_TRUE(canvas->frame_texture_valid);
  EXPECT_EQ(canvas->frame_texture_width, 512);
  EXPECT_EQ(canvas->frame_texture_height, 512);
  EXPECT_TRUE(canvas->planes_drawn);
  // Blank frames are black through the grey tables.
  EXPECT_EQ(with, wxColour(0, 0, 0));
  EXPECT_NE(without, with);
}

TEST_F(scene_fixture, a_refused_texture_is_mapped_in_part_once_per_run) {
  static std::vector<int64_t> sizes;
  sizes.clear();
  outline_canvas::upload_texture = [](int64_t w, int64_t h, const unsigned char *rgba) {
    sizes.push_back(w);
    sizes.push_back(h);
    if (w >= 4096) return false;
    // The fill colour in the last column and row of the shrunk texture.
    EXPECT_EQ(rgba[4 * (w - 1)], 51);
    EXPECT_EQ(rgba[4 * (w * (h - 1))], 51);
    return true;
  };
  show(100, 100);
  load_posed_frames(3000, 3000, {{0, 0, 0, 0, 0, 0}});
  canvas->window_pixels();
  EXPECT_EQ(sizes, (std::vector<int64_t>{4096, 4096, 2048, 2048}));
  EXPECT_EQ(canvas->frame_texture_width, 2048);
  EXPECT_TRUE(log.has(wxLOG_Error,
                      "Unable to create a suitably large image texture map.\nOnly part of the image will be mapped."));
  outline_canvas::upload_texture = real_upload;
}

TEST_F(scene_fixture, masked_data_clears_only_the_pixels_of_value_0) {
  res->RES_XSCALE->write(0.02);
  res->RES_YSCALE->write(0.02);
  res->RES_RESLICE_OPACITY->write(1.0);
  show(300, 300);
  // The left half of the frame holds data, the right half none.
  load_posed_frames(500, 300, {{0, 0, 0, 0, 0, 0}}, [](int, int x, int) { return x < 250 ? 200 : 0; });
  vertex2d data, empty;
  canvas->world_to_click(vertex3d(2.5, 3, 0), &data);
  canvas->world_to_click(vertex3d(7.5, 3, 0), &empty);
  res->RES_SEE_OUTLINES->write(0L);
  const screenshot_pixels bare = canvas->window_pixels();
  res->RES_SEE_OUTLINES->write(1L);
  res->RES_MASKED_DATA->write(1L);
  const screenshot_pixels masked = canvas->window_pixels();
  EXPECT_NE(at(masked, int(data.x), int(data.y)), at(bare, int(data.x), int(data.y)));
  EXPECT_EQ(at(masked, int(empty.x), int(empty.y)), at(bare, int(empty.x), int(empty.y)));
}
