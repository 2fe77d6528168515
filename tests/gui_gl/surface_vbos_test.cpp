// A surface's vertex and index buffers as the graphics driver holds them, read
// back from the canvas's context.

#include "gl_fixture.h"

#include "core/thick_cmap.h"
#include "surface/surface_interp.h"
#include "view3d/surface_vbos.h"

#include <array>
#include <cstring>
#include <deque>
#include <memory>

namespace {

// The driver's calls, except that errors can be made pending before a call or
// raised by the next allocation that holds data, as an exhausted card would.
std::deque<GLenum> pending_errors;
bool exhaust_memory = false;

const gl_buffer_calls exhaustible = {
    context_buffer_calls().bind_buffer,
    [](GLenum target, GLsizeiptr size, const void *data, GLenum usage) {
      context_buffer_calls().buffer_data(target, size, data, usage);
      if (exhaust_memory && size > 0) pending_errors.push_back(GL_OUT_OF_MEMORY);
    },
    context_buffer_calls().buffer_sub_data,
    [] {
      if (pending_errors.empty()) return glGetError();
      const GLenum e = pending_errors.front();
      pending_errors.pop_front();
      return e;
    },
};

struct corner {
  vertex3d pos, normal;
  uint8_t grey;
};

std::vector<unsigned char> buffer_bytes(GLenum target, GLuint name) {
  glBindBuffer(target, name);
  GLint size = 0;
  glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
  std::vector<unsigned char> bytes(size);
  if (size) glGetBufferSubData(target, 0, size, bytes.data());
  glBindBuffer(target, 0);
  return bytes;
}

template <class T> std::vector<T> as(const std::vector<unsigned char> &bytes, size_t from, size_t count) {
  std::vector<T> v(count);
  // An empty buffer's data() may be null, which memcpy may not be given even for no bytes.
  if (count) std::memcpy(v.data(), bytes.data() + from, count * sizeof(T));
  return v;
}

} // namespace

class surface_vbos : public gl_fixture {
protected:
  GLuint buffers[2] = {0, 0};
  std::unique_ptr<surface_interp> surface;
  long n_vertices = -1, n_side = -1, n_caps = -1;

  void SetUp() override {
    gl_fixture::SetUp();
    glGenBuffers(2, buffers);
    surface = std::make_unique<surface_interp>(1, 0, 0, false, 0, nullptr, from_mesh, -1);
    contour_object &o = res->RES_OBJECT->read(nullptr)[2];
    o.colour = colour_t(200, 100, 50);
    o.opacity = 0.5;
    pending_errors.clear();
    exhaust_memory = false;
  }
  void TearDown() override {
    glDeleteBuffers(2, buffers);
    gl_fixture::TearDown();
  }

  void mesh(const std::vector<corner> &corners, const std::vector<std::array<int, 4>> &triangles) {
    surf_t &s = *surface->get_surf();
    s.np = int64_t(corners.size());
    s.points.reset(new point_t[corners.size()]);
    for (size_t i = 0; i < corners.size(); ++i)
      s.points[i].pos = corners[i].pos, s.points[i].normal = corners[i].normal, s.points[i].grey = corners[i].grey;
    s.nt = int64_t(triangles.size());
    s.triangles.reset(new triangle_t[triangles.size()]);
    for (size_t i = 0; i < triangles.size(); ++i)
      s.triangles[i] = {{triangles[i][0], triangles[i][1], triangles[i][2]}, triangles[i][3]};
  }
  // Four corners; two side triangles (types 0 and 1) and two caps, mixed.
  void mixed_mesh() {
    mesh({{{1, 2, 3}, {0, 0, 2}, 255},
          {{4, 5, 6}, {0, 0, 0}, 0},
          {{7, 8, 9}, {3, 4, 0}, 255},
          {{-1, 0, 1}, {0, -1, 0}, 0}},
         {{0, 1, 2, 2}, {1, 2, 3, 0}, {2, 3, 0, 2}, {3, 0, 1, 1}});
  }

  void upload(bool full, const gl_buffer_calls &gl = context_buffer_calls()) {
    generate_surface_vbos(*surface, buffers[0], buffers[1], 2, full, &n_vertices, &n_side, &n_caps, gl);
  }
  std::vector<unsigned char> vertices() { return buffer_bytes(GL_ARRAY_BUFFER, buffers[0]); }
  std::vector<uint32_t> indices() {
    const std::vector<unsigned char> b = buffer_bytes(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    return as<uint32_t>(b, 0, b.size() / 4);
  }
};

TEST_F(surface_vbos, a_full_upload_holds_three_blocks_and_the_sides_before_the_caps) {
  mixed_mesh();
  surface->compound_depth = 0.2;
  upload(true);
  EXPECT_EQ(n_vertices, 4);
  EXPECT_EQ(n_side, 2);
  EXPECT_EQ(n_caps, 2);
  EXPECT_TRUE(surface->vbo_valid);
  const std::vector<unsigned char> b = vertices();
  ASSERT_EQ(b.size(), 28u * 4);
  EXPECT_EQ(as<float>(b, 0, 12), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 0, 1}));
  EXPECT_EQ(as<float>(b, 48, 12), (std::vector<float>{0, 0, 1, 0, 0, 0, 0.6f, 0.8f, 0, 0, -1, 0}));
  // Compounded grey 255 is the object colour, grey 0 black; opacity 0.5 is alpha 127.
  EXPECT_EQ(as<unsigned char>(b, 96, 16),
            (std::vector<unsigned char>{200, 100, 50, 127, 0, 0, 0, 127, 200, 100, 50, 127, 0, 0, 0, 127}));
  EXPECT_EQ(indices(), (std::vector<uint32_t>{1, 2, 3, 3, 0, 1, 0, 1, 2, 2, 3, 0}));
  GLint bound = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
}

// A full upload also tells whether the sides alone, and the sides with the
// caps, close the surface (the light's depth map may then skip faces).
TEST_F(surface_vbos, a_full_upload_tells_whether_the_sides_and_the_caps_close_the_surface) {
  const vertex3d up(0, 0, 1);
  const std::vector<corner> corners = {{{0, 0, 0}, up, 0}, {{1, 0, 0}, up, 0}, {{0, 1, 0}, up, 0}, {{0, 0, 1}, up, 0}};
  struct row {
    int last_face_type;
    bool sides, with_caps;
  };
  for (const row &r : {row{0, true, true}, row{2, false, true}}) {
    mesh(corners, {{0, 2, 1, 0}, {0, 1, 3, 0}, {0, 3, 2, 0}, {1, 2, 3, r.last_face_type}});
    bool closed[2] = {!r.sides, !r.with_caps};
    generate_surface_vbos(*surface, buffers[0], buffers[1], 2, true, &n_vertices, &n_side, &n_caps,
                          context_buffer_calls(), closed);
    EXPECT_EQ(closed[0], r.sides) << r.last_face_type;
    EXPECT_EQ(closed[1], r.with_caps) << r.last_face_type;
  }
}

TEST_F(surface_vbos, a_mesh_of_caps_only_has_no_side_range) {
  mesh({{{0, 0, 0}, {0, 0, 1}, 0}, {{1, 0, 0}, {0, 0, 1}, 0}, {{0, 1, 0}, {0, 0, 1}, 0}, {{1, 1, 0}, {0, 0, 1}, 0}},
       {{0, 1, 2, 2}, {1, 3, 2, 2}});
  upload(true);
  EXPECT_EQ(n_side, 0);
  EXPECT_EQ(n_caps, 2);
  EXPECT_EQ(indices(), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
  // Without compounding every vertex has the object colour.
  EXPECT_EQ(as<unsigned char>(vertices(), 96, 4), (std::vector<unsigned char>{200, 100, 50, 127}));
}

TEST_F(surface_vbos, a_colour_refresh_rewrites_the_colour_block_alone) {
  mixed_mesh();
  upload(true);
  const std::vector<unsigned char> before = vertices();
  const std::vector<uint32_t> indices_before = indices();
  // The mesh changes too: only the colours may reach the buffers.
  const uint8_t greys[4] = {2, 128, 200, 255};
  surf_t &s = *surface->get_surf();
  for (int64_t i = 0; i < s.np; ++i)
    s.points[i].pos = vertex3d(50, 50, 50), s.points[i].grey = greys[i];
  s.triangles[0].type = 0;
  surface->vertex_shown_value.reset(new double[4]());
  res->RES_THICKNESS_DISP_COL->write(9); // beyond the maps: the last one
  n_vertices = n_side = n_caps = -7;
  upload(false);
  EXPECT_EQ(n_vertices, 4);
  EXPECT_EQ(n_side, -7);
  EXPECT_EQ(n_caps, -7);
  const std::vector<unsigned char> after = vertices();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 96, after.begin()));
  for (int i = 0; i < 4; ++i) {
    const auto &e = thick_cmap[6][greys[i]];
    EXPECT_EQ(as<unsigned char>(after, 96 + 4 * i, 4), (std::vector<unsigned char>{e[0], e[1], e[2], 127})) << i;
  }
  EXPECT_EQ(as<unsigned char>(after, 96 + 12, 3), (std::vector<unsigned char>{80, 0, 88})); // map 6, entry 255
  EXPECT_EQ(indices(), indices_before);
  EXPECT_TRUE(surface->vbo_valid);
}

TEST_F(surface_vbos, graphics_memory_running_out_empties_both_buffers) {
  mixed_mesh();
  upload(true);
  ASSERT_TRUE(surface->vbo_valid);
  exhaust_memory = true;
  upload(true, exhaustible);
  EXPECT_TRUE(log.has(wxLOG_Error, "GL_OUT_OF_MEMORY: insufficient graphics card memory for surface VBO"))
      << log.dump();
  EXPECT_FALSE(surface->vbo_valid);
  EXPECT_TRUE(vertices().empty());
  EXPECT_TRUE(indices().empty());
  // A colour refresh cannot make the emptied buffers drawable again.
  exhaust_memory = false;
  upload(false, exhaustible);
  EXPECT_FALSE(surface->vbo_valid);
}

TEST_F(surface_vbos, errors_pending_before_the_upload_do_not_count) {
  mixed_mesh();
  pending_errors = {GL_OUT_OF_MEMORY, GL_INVALID_OPERATION};
  glBindBuffer(0x1234, 0); // and one the driver holds
  upload(true, exhaustible);
  EXPECT_TRUE(surface->vbo_valid);
  EXPECT_FALSE(log.contains("GL_OUT_OF_MEMORY")) << log.dump();
  EXPECT_EQ(vertices().size(), 28u * 4);
  EXPECT_EQ(indices().size(), 12u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
