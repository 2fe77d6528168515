// Colours and widths of the 3D view's lines and marks.

#include "view3d/logic/scene_colours.h"

#include <gtest/gtest.h>

#include <algorithm>

// Checks the colour, fading and width rules as plain functions, comparing their results with fixed
// numbers. The later tests do the same for the plane textures' sizes and shrinking, and for the
// side word in landmark names.
TEST(scene_colours, frame_outlines_by_frame_and_background) {
  // Each channel has to be above 220 for a light background. The third colour fails on its green
  // of 220 alone, although its blue is 255.
  const unsigned char grey[3] = {128, 128, 128}, light[3] = {221, 221, 221}, edge[3] = {221, 220, 255};
  EXPECT_FALSE(background_is_light(grey));
  EXPECT_TRUE(background_is_light(light));
  EXPECT_FALSE(background_is_light(edge));
  EXPECT_EQ(frame_colour(true, true), (rgba{1, 0, 0, 1}));
  EXPECT_EQ(frame_colour(false, false), (rgba{1, 1, 1, 1}));
  EXPECT_EQ(frame_colour(false, true), (rgba{0.35f, 0.35f, 0.35f, 1}));
}

TEST(scene_colours, contours_fade_and_widen_with_the_font) {
  EXPECT_FLOAT_EQ(contour_alpha(true, false), 0.31f);
  EXPECT_FLOAT_EQ(contour_alpha(true, true), 1);
  EXPECT_FLOAT_EQ(contour_alpha(false, false), 1);
  // The width is a sixteenth of the argument: 16 / 16 = 1 and 96 / 16 = 6.
  EXPECT_FLOAT_EQ(contour_line_width(16), 1);
  EXPECT_FLOAT_EQ(contour_line_width(96), 6);
}

TEST(scene_colours, object_colours_shift_away_from_their_surface) {
  const unsigned char white[3] = {255, 255, 255}, black[3] = {0, 0, 0}, red[3] = {255, 0, 0};
  for (const unsigned char *c : {white, black}) {
    const rgba s = landmark_colour(3, c);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(s[i], 0.6667, 1e-3);
  }
  // A channel of 255 stays at 1 in red but dropped to 2/3 in white above, so the shift depends on
  // the whole colour and not on each channel alone. The second argument comes back as the alpha.
  const rgba r = shifted_colour(red, 0.5f);
  EXPECT_FLOAT_EQ(r[0], 1);
  EXPECT_FLOAT_EQ(r[1], 2.f / 3);
  EXPECT_FLOAT_EQ(r[3], 0.5f);
  EXPECT_EQ(landmark_colour(0, white), (rgba{0, 1, 1, 1}));
  EXPECT_EQ(landmark_colour(1, white), (rgba{0, 1, 1, 1}));
  EXPECT_EQ(landmark_colour(4, white), (rgba{1, 1, 0.8f, 1}));
}

TEST(scene_colours, curves_fade_while_one_is_drawn) {
  const curve_alphas idle = curve_fading(false), drawing = curve_fading(true);
  EXPECT_FLOAT_EQ(idle.stored, 1);
  EXPECT_FLOAT_EQ(idle.path, 0.5f);
  EXPECT_DOUBLE_EQ(idle.stored_radius, 2.0);
  // Drawing quarters both alphas, 1 to 0.25 and 0.5 to 0.125, so the path keeps half the strength
  // of the stored curves.
  EXPECT_FLOAT_EQ(drawing.stored, 0.25f);
  EXPECT_FLOAT_EQ(drawing.path, 0.125f);
  EXPECT_DOUBLE_EQ(drawing.stored_radius, 0.7);
}

#include "view3d/logic/plane_drawing.h"

TEST(plane_drawing, textures_are_powers_of_two_and_shrink_once) {
  // Sizes round up to the next power of two, an exact power stays, and 0 gives the smallest one,
  // 1.
  EXPECT_EQ(texture_size(500), 512);
  EXPECT_EQ(texture_size(300), 512);
  EXPECT_EQ(texture_size(512), 512);
  EXPECT_EQ(texture_size(0), 1);
  // Only the longer side is halved, or both when they are equal. The fill flags follow the halved
  // sides: a halved width fills the last column, a halved height the last row.
  const texture_shrink square = shrink_texture(4096, 4096), wide = shrink_texture(4096, 2048),
                       tall = shrink_texture(2048, 4096);
  EXPECT_EQ(square.width, 2048);
  EXPECT_EQ(square.height, 2048);
  EXPECT_TRUE(square.fill_last_row && square.fill_last_column);
  EXPECT_EQ(wide.width, 2048);
  EXPECT_EQ(wide.height, 2048);
  EXPECT_TRUE(wide.fill_last_column && !wide.fill_last_row);
  EXPECT_EQ(tall.width, 2048);
  EXPECT_EQ(tall.height, 2048);
  EXPECT_TRUE(tall.fill_last_row && !tall.fill_last_column);
  // A wide 4 x 2 texture of texels numbered by place, shrunk to 2 x 2: each row
  // keeps its first column, the last column takes the fill.
  unsigned char texels[4 * 8];
  for (int i = 0; i < 8; ++i)
    std::fill(texels + 4 * i, texels + 4 * i + 4, (unsigned char)i);
  const unsigned char fill[4] = {25, 51, 25, 255};
  // The result is packed to the front of the same array: texel 4, the start of the second row,
  // moves to place 2. Only the first 2 x 2 x 4 = 16 bytes count afterwards.
  shrink_texels(texels, 4, shrink_texture(4, 2), fill);
  const std::vector<unsigned char> shrunk(texels, texels + 16);
  EXPECT_EQ(shrunk, (std::vector<unsigned char>{0, 0, 0, 0, 25, 51, 25, 255, 4, 4, 4, 4, 25, 51, 25, 255}));
  reslice_info p;
  EXPECT_EQ(plane_faces(p), std::vector<double>{0});
  p.slice_half_thickness = 0.2;
  // The faces are given in units of the half thickness, hence -1 and 1 and not -0.2 and 0.2.
  // Without thickness both fall together into one face at 0.
  EXPECT_EQ(plane_faces(p), (std::vector<double>{-1, 1}));
}

TEST(scene_colours, vertebral_landmarks_are_labelled_by_their_side) {
  // The word after the vertebra's name is returned whatever it says, so "Spinous" counts too. A
  // name of one word gives an empty string.
  EXPECT_EQ(spine_side_word("T4 Left lamina"), "Left");
  EXPECT_EQ(spine_side_word("L1 Spinous process"), "Spinous");
  EXPECT_EQ(spine_side_word("C3 Right"), "Right");
  EXPECT_EQ(spine_side_word("C3"), "");
}
