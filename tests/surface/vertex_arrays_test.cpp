// What the 3D view uploads for a surface (the three vertex blocks, the index
// order, the vertex colours) and how a surface's greys are set for display.

#include "core/objects.h"
#include "surface/surf_vertex_arrays.h"
#include "surface_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using rgb = std::array<int, 3>;

// A mesh from points (position, normal, grey) and triangles (three indices, type).
struct mesh_point {
  vertex3d pos, normal;
  uint8_t grey = 0;
};
struct mesh_triangle {
  int64_t a, b, c;
  int32_t type;
};

// Replaces both arrays and their counts. Indices are not checked against np, so a caller has to
// keep them in range. An empty triangle list is fine and gives nt = 0.
void fill(surf_t &s, const std::vector<mesh_point> &points, const std::vector<mesh_triangle> &triangles) {
  s.np = int64_t(points.size());
  s.points.reset(new point_t[points.size()]);
  for (size_t i = 0; i < points.size(); ++i) {
    s.points[i].pos = points[i].pos;
    s.points[i].normal = points[i].normal;
    s.points[i].grey = points[i].grey;
  }
  s.nt = int64_t(triangles.size());
  s.triangles.reset(new triangle_t[triangles.size()]);
  for (size_t i = 0; i < triangles.size(); ++i)
    s.triangles[i] = {{triangles[i].a, triangles[i].b, triangles[i].c}, triangles[i].type};
}

// The offset is in bytes and three whole floats must follow it. Copying avoids reading the byte
// buffer through a float pointer, which the aliasing rules forbid.
std::array<float, 3> floats_at(const std::vector<unsigned char> &bytes, size_t offset) {
  std::array<float, 3> f;
  std::memcpy(f.data(), bytes.data() + offset, sizeof f);
  return f;
}

contour_object coloured(colour_t c, double opacity) {
  contour_object o;
  o.colour = c;
  o.opacity = opacity;
  return o;
}

} // namespace

// A shown measure wins even over a depth of 0.3. Without one, only a depth other than zero counts,
// whatever its sign: -0.2 compounds, while -0.0 compares equal to zero and stays plain.
TEST(surface_colouring_choice, a_shown_measure_comes_first_then_a_compounding_depth) {
  const struct {
    bool shown;
    double depth;
    surface_colouring expected;
  } cases[] = {{true, 0.0, surface_colouring::thickness},   {true, 0.3, surface_colouring::thickness},
               {false, 0.3, surface_colouring::compounded}, {false, -0.2, surface_colouring::compounded},
               {false, 0.0, surface_colouring::plain},      {false, -0.0, surface_colouring::plain}};
  for (const auto &c : cases)
    EXPECT_EQ(colouring_of(c.shown, c.depth), c.expected) << c.shown << " " << c.depth;
}

// Below 0 gives map 0, above 6 gives map 6. The two extremes catch a setting narrowed to int
// before it is limited: where long has 64 bits, LONG_MAX cut to 32 bits becomes -1 and would give
// map 0.
TEST(thick_map_choice, a_setting_outside_the_maps_takes_the_nearest) {
  const struct {
    long setting;
    int map;
  } cases[] = {{LONG_MIN, 0}, {-1, 0}, {0, 0}, {3, 3}, {6, 6}, {7, 6}, {12, 6}, {LONG_MAX, 6}};
  for (const auto &c : cases)
    EXPECT_EQ(thick_map_index(c.setting), c.map) << c.setting;
}

TEST(vertex_alpha, is_the_integer_part_of_255_times_the_opacity_within_a_byte) {
  const struct {
    double opacity;
    int alpha;
  } cases[] = {{1.0, 255},
               {0.5, 127},
               {0.999, 254},
               {0.0, 0},
               // From hand-edited files.
               {1.5, 255},
               {-0.2, 0},
               {std::numeric_limits<double>::infinity(), 255},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto &c : cases)
    EXPECT_EQ(opacity_alpha(c.opacity), c.alpha) << c.opacity;
}

// Compounding scales each channel by grey / 255 and drops the fraction: at grey 128 the channels
// 200, 100 and 51 come to 100.4, 50.2 and 25.6, stored as 100, 50 and 25. Plain ignores the grey,
// and thickness takes its colour from the map instead of the object. Alpha is 127 in each case.
TEST(vertex_colours, follow_the_colouring_of_the_surface) {
  const colour_t object(200, 100, 51);
  // The thickness entries are those the maps are known by.
  const struct {
    surface_colouring colouring;
    long map_setting;
    uint8_t grey;
    rgb expected;
  } cases[] = {
      {surface_colouring::compounded, 0, 255, {200, 100, 51}},
      {surface_colouring::compounded, 0, 0, {0, 0, 0}},
      {surface_colouring::compounded, 0, 128, {100, 50, 25}},
      {surface_colouring::thickness, 0, 2, {255, 0, 252}},
      {surface_colouring::thickness, 0, 254, {0, 0, 255}},
      {surface_colouring::thickness, 1, 128, {220, 221, 221}},
      {surface_colouring::thickness, 1, 0, {127, 127, 127}},
      {surface_colouring::thickness, 3, 254, {98, 76, 159}},
      {surface_colouring::thickness, 5, 2, {203, 236, 90}},
      {surface_colouring::thickness, 9, 255, {80, 0, 88}},  // map 6
      {surface_colouring::thickness, -3, 255, {0, 0, 127}}, // map 0
      {surface_colouring::plain, 0, 77, {200, 100, 51}},
      {surface_colouring::plain, 0, 0, {200, 100, 51}},
  };
  for (const auto &c : cases) {
    const vertex_colour_rule rule = vertex_colour_rule_for(c.colouring, coloured(object, 0.5), c.map_setting);
    unsigned char rgba[4];
    vertex_colour(rule, c.grey, rgba);
    EXPECT_EQ((rgb{rgba[0], rgba[1], rgba[2]}), c.expected) << int(c.colouring) << " grey " << int(c.grey);
    EXPECT_EQ(rgba[3], 127);
  }
}

// Vertices are stored once each in mesh order, not per triangle: vertices 1 and 2 belong to both
// triangles. Positions fill bytes 0 to 47, normals 48 to 95 and colours 96 to 111.
TEST(vertex_blocks, hold_positions_unit_normals_and_colours_in_three_blocks) {
  surf_t s;
  fill(s,
       {{{1, 2, 3}, {0, 0, 2}, 255},
        {{-4.5, 0.25, 7}, {0, 0, 0}, 0},
        {{0, 0, 0}, {3, 4, 0}, 128},
        {{1e-3, 5, -6}, {0, -1, 0}, 255}},
       {{0, 1, 2, 0}, {1, 2, 3, 2}});
  const vertex_colour_rule rule = vertex_colour_rule_for(surface_colouring::compounded, coloured({10, 200, 40}, 1), 0);
  const std::vector<unsigned char> b = vertex_blocks(s, rule);
  // Each vertex takes 12 bytes of position, 12 of normal and 4 of colour. The check has to stop
  // the test on failure, since the reads below would run past the end of a shorter buffer.
  ASSERT_EQ(b.size(), 28u * 4);
  const std::array<std::array<float, 3>, 4> positions = {{{1, 2, 3}, {-4.5f, 0.25f, 7}, {0, 0, 0}, {1e-3f, 5, -6}}};
  // The normal (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). The zero normal cannot be divided
  // by its length, as 0 / 0 would give NaN.
  const std::array<std::array<float, 3>, 4> normals = {{{0, 0, 1}, {0, 0, 0}, {0.6f, 0.8f, 0}, {0, -1, 0}}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(floats_at(b, 12 * i), positions[i]) << i;
    const auto n = floats_at(b, 48 + 12 * i);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(n[k], normals[i][k], 1e-7) << i;
  }
  EXPECT_EQ(floats_at(b, 48 + 12), (std::array<float, 3>{0, 0, 0})); // a zero normal stays exactly zero
  const std::vector<unsigned char> colours(b.begin() + 96, b.end());
  // Vertex 2 has grey 128, so 10, 200, 40 become 5, 100, 20; its alpha is not scaled. colour_block
  // must give the same bytes as the last part of vertex_blocks.
  EXPECT_EQ(colours, (std::vector<unsigned char>{10, 200, 40, 255, 0, 0, 0, 255, 5, 100, 20, 255, 10, 200, 40, 255}));
  EXPECT_EQ(colour_block(s, rule), colours);
}

TEST(vertex_blocks, of_an_empty_mesh_are_empty) {
  surf_t s;
  const vertex_colour_rule rule;
  EXPECT_TRUE(vertex_blocks(s, rule).empty());
  EXPECT_TRUE(colour_block(s, rule).empty());
  const surface_indices ix = index_array(s);
  EXPECT_TRUE(ix.indices.empty());
  EXPECT_EQ(ix.n_side, 0);
  EXPECT_EQ(ix.n_caps, 0);
}

// Type 2 is a cap, types 0 and 1 are sides. Types {0, 2, 1, 2, 0} put triangles 0, 2 and 4 first,
// then 1 and 3, so the indices run 0 1 2, 2 3 4, 4 5 6, 1 2 3, 3 4 5. The counts are in triangles,
// so the caps start at index 3 * n_side.
TEST(index_array, puts_the_sides_in_mesh_order_before_the_caps) {
  const struct {
    std::vector<int32_t> types; // triangle i is (i, i + 1, i + 2) of this type
    std::vector<int> order;     // triangles as they are uploaded
    long sides, caps;
  } cases[] = {{{0, 2, 1, 2, 0}, {0, 2, 4, 1, 3}, 3, 2},
               {{2, 2, 2}, {0, 1, 2}, 0, 3},
               {{1, 0, 1}, {0, 1, 2}, 3, 0},
               {{2, 0}, {1, 0}, 1, 1}};
  for (const auto &c : cases) {
    // Triangle i reaches vertex i + 2, so n triangles need n + 2 points.
    std::vector<mesh_point> points(c.types.size() + 2);
    std::vector<mesh_triangle> triangles;
    for (size_t i = 0; i < c.types.size(); ++i)
      triangles.push_back({int64_t(i), int64_t(i + 1), int64_t(i + 2), c.types[i]});
    surf_t s;
    fill(s, points, triangles);
    const surface_indices ix = index_array(s);
    std::vector<uint32_t> expected;
    for (int t : c.order)
      for (int k = 0; k < 3; ++k)
        expected.push_back(uint32_t(t + k));
    EXPECT_EQ(ix.indices, expected) << c.types.size() << " triangles";
    EXPECT_EQ(ix.n_side, c.sides);
    EXPECT_EQ(ix.n_caps, c.caps);
  }
}

namespace {

// A tetrahedron over vertices first to first + 3, every face turned outwards.
std::vector<uint32_t> tetrahedron(uint32_t first) {
  // Each edge is walked once each way, for example 0 to 2 in the first face and 2 to 0 in the
  // last. Swapping two corners of one face breaks that.
  std::vector<uint32_t> t = {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2};
  for (uint32_t &v : t)
    v += first;
  return t;
}

std::vector<uint32_t> joined(std::vector<uint32_t> a, const std::vector<uint32_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

} // namespace

// Paired edges alone are not enough: the inside-out case still walks each edge once each way, but
// its faces enclose a negative volume. Tetrahedra that share only vertex 3 have no edge in common,
// so their edges stay paired and the whole closes.
TEST(closes_surface, only_when_every_edge_is_met_twice_in_opposite_directions_round_a_volume) {
  surf_t s;
  // A tetrahedron, a second one sharing its vertex 3, and a third sharing its face 1-2-3.
  fill(s,
       {{{0, 0, 0}, {}},
        {{1, 0, 0}, {}},
        {{0, 1, 0}, {}},
        {{0, 0, 1}, {}},
        {{1, 0, 1}, {}},
        {{0, 1, 1}, {}},
        {{0, 0, 2}, {}},
        {{1, 1, 1}, {}}},
       {});
  const std::vector<uint32_t> closed = tetrahedron(0);
  // Its face 1-3-2 runs opposite to face 1-2-3 of the first tetrahedron. Joined, edge 1-2 is
  // walked twice in each direction: the directions balance, yet an edge with four faces is
  // refused.
  const std::vector<uint32_t> on_face = {1, 7, 3, 1, 3, 2, 1, 2, 7, 3, 7, 2};
  const struct {
    const char *what;
    std::vector<uint32_t> indices;
    bool closes;
  } cases[] = {{"a tetrahedron", closed, true},
               {"turned inside out", {0, 1, 2, 0, 3, 1, 1, 3, 2, 0, 2, 3}, false},
               {"one face missing", {closed.begin(), closed.end() - 3}, false},
               {"one face turned over", {0, 1, 2, 0, 1, 3, 1, 2, 3, 0, 3, 2}, false},
               {"one face twice",
                [&] {
                  std::vector<uint32_t> v = closed;
                  v.insert(v.end(), closed.begin(), closed.begin() + 3);
                  return v;
                }(),
                false},
               {"a lone triangle", {1, 2, 3}, false},
               {"two meeting at a vertex", joined(closed, tetrahedron(3)), true},
               {"two meeting at a face, whose edges are met four times", joined(closed, on_face), false}};
  for (const auto &c : cases)
    EXPECT_EQ(closes_surface(s, c.indices.data(), c.indices.size() / 3), c.closes) << c.what;
}

// One shared vertex index is enough to join triangles. No positions are passed, so points at the
// same place under different indices would not join. tetrahedron(7) uses vertices 7 to 10, none of
// them in tetrahedron(0).
TEST(one_piece, triangles_joined_through_shared_corners) {
  const struct {
    const char *what;
    std::vector<uint32_t> indices;
    bool one;
  } cases[] = {{"a tetrahedron", tetrahedron(0), true},
               {"two meeting at a vertex", joined(tetrahedron(0), tetrahedron(3)), true},
               {"two apart", joined(tetrahedron(0), tetrahedron(7)), false},
               {"two triangles apart", {0, 1, 2, 3, 4, 5}, false},
               {"nothing", {}, false}};
  for (const auto &c : cases)
    EXPECT_EQ(one_piece(c.indices.data(), c.indices.size() / 3), c.one) << c.what;
}

class surface_colouring_fixture : public surface_fixture {
protected:
  // Needs at least three greys, because the single triangle uses vertices 0 to 2. All the points
  // lie at the origin.
  std::unique_ptr<surface_interp> surface_of_greys(std::vector<uint8_t> greys) {
    auto s = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
    std::vector<mesh_point> points;
    for (uint8_t g : greys)
      points.push_back({{0, 0, 0}, {0, 0, 1}, g});
    fill(*s->get_surf(), points, {{0, 1, 2, 0}});
    return s;
  }
  static std::vector<uint8_t> greys(surface_interp &s) {
    std::vector<uint8_t> g;
    for (int64_t i = 0; i < s.get_surf()->np; ++i)
      g.push_back(s.get_surf()->points[i].grey);
    return g;
  }
};

// The map is set whatever the colouring: the plain case still gets map 4. Settings 9 and -2 are
// limited to 6 and 0.
TEST_F(surface_colouring_fixture, the_rule_reads_the_object_and_the_colour_map_setting) {
  object(3).colour = colour_t(10, 20, 30);
  object(3).opacity = 0.5;
  auto s = surface_of_greys({1, 2, 3});
  const struct {
    bool shown;
    double depth;
    long map_setting;
    surface_colouring colouring;
    int map;
  } cases[] = {{false, 0, 4, surface_colouring::plain, 4},
               {false, 0.2, 4, surface_colouring::compounded, 4},
               {true, 0.2, 9, surface_colouring::thickness, 6},
               {true, 0, -2, surface_colouring::thickness, 0}};
  for (const auto &c : cases) {
    // One surface serves all the cases, so both the measure and the depth must be set each time.
    // The array's presence is what counts as shown; its values are all zero.
    s->vertex_shown_value.reset(c.shown ? new double[3]() : nullptr);
    s->compound_depth = c.depth;
    res->RES_THICKNESS_DISP_COL->write(c.map_setting);
    const vertex_colour_rule r = surface_colour_rule(*s, 3);
    EXPECT_EQ(r.colouring, c.colouring);
    EXPECT_EQ(r.thick_map, c.map);
    EXPECT_EQ(r.colour, colour_t(10, 20, 30));
    EXPECT_EQ(r.alpha, 127);
  }
  // An object outside the table draws as a default object.
  for (int bad : {-1, object_records}) {
    const vertex_colour_rule r = surface_colour_rule(*s, bad);
    EXPECT_EQ(r.colour, colour_t());
    EXPECT_EQ(r.alpha, 255);
  }
}

TEST_F(surface_colouring_fixture, without_measures_colour_thickness_compounds_else_clears) {
  // One frame in the plane z = 0 through every vertex, all its pixels 90: a
  // compounded vertex turns 90, so a kept grey cannot pass for a compounded one.
  constexpr long side = 4;
  res->RES_BUF_WIDTH->write(side);
  res->RES_BUF_HEIGHT->write(side);
  unsigned char *pixels = new unsigned char[side * side];
  std::fill(pixels, pixels + side * side, 90);
  bufp->images[add_frame({0, 0, 0, 0, 0, 0})] = cip_t(pixels, nullptr, side * side);
  res->RES_POS_REC->write(true);
  const struct {
    bool shown;
    double depth;
    std::vector<uint8_t> expected;
  } cases[] = {{true, 0.0, {0, 0, 0}},
               {true, 0.4, {90, 90, 90}},
               {false, 0.4, {90, 90, 90}},
               {false, -0.4, {90, 90, 90}},
               {false, 0.0, {0, 0, 0}}};
  // The depth alone decides the greys here: other than zero compounds, zero clears, even if a
  // measure was shown before. Each case needs a fresh surface, since the call overwrites the greys
  // and ends the shown measure.
  for (const auto &c : cases) {
    auto s = surface_of_greys({7, 200, 0});
    if (c.shown) s->vertex_shown_value.reset(new double[3]());
    s->compound_depth = c.depth;
    // The pointers start out non-null, so a null afterwards must have been written by the call.
    double x = 1, *vals = &x, *offs = &x, *errs = &x;
    s->colour_thickness(0, &vals, &offs, &errs);
    EXPECT_EQ(greys(*s), c.expected) << c.shown << " " << c.depth;
    EXPECT_EQ(vals, nullptr);
    EXPECT_EQ(offs, nullptr);
    // No thickness measured: no errors, and the greys are no colour indices.
    EXPECT_EQ(errs, nullptr);
    EXPECT_FALSE(s->measure_shown());
    // This call starts from greys that the first one already set and must arrive at the same
    // result.
    s->colour_thickness(0, nullptr, nullptr, nullptr); // callers that only colour
    EXPECT_EQ(greys(*s), c.expected);
  }
}
