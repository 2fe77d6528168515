/*
 * Checks the upkeep that follows a change to contour objects: resetting and tidying records,
 * releasing outdated surfaces, choosing how many object rows to show, and raising the OBJECT, CONT
 * and SURFACE flags. The fixture tests edit the resource tables directly, call updated_object or
 * clear_object, and read the extents left on the flags. Those requests stay queued until
 * make_pending_writes_happen applies them, so extents are checked before that call and the queue
 * is emptied before the next step. The remaining tests cover frame order, the colour and material
 * tables, and a volume computed from the document's own poses and scales.
 */
#include "core/dynabuf.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/planimetry_volume.h"
#include "resources/res_catalogue.h"
#include "support/store_fixture.h"

#include "support/contour_shapes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Stand-ins for surfaces: distinct addresses, and a releaser that records them.
int surface_slots[res_object_count];
// Shared by all tests in this file, so SetUp empties it; otherwise the size checks would count
// releases from an earlier test.
std::vector<surface_interp *> freed;
void record_free(surface_interp *s) { freed.push_back(s); }
// The result points at an int, not at a surface, so it may be compared and stored but never
// dereferenced. That is why the recording releaser must be installed before a fake goes into the
// table.
surface_interp *fake_surface(int i) { return reinterpret_cast<surface_interp *>(&surface_slots[i]); }

class objects_test : public catalogue_fixture {
protected:
  // The base fixture runs first because the steps after it use the document's resources. The
  // releaser is set before clear_object, which can release surfaces.
  void SetUp() override {
    catalogue_fixture::SetUp();
    freed.clear();
    document_objects.free_surface = record_free;
    // Start-up: every user object reset, then the batch applied.
    clear_object(true, true, true, -1, -1, -1);
    // Applies the flags raised by the reset, so that each test starts with nothing queued.
    base_res_t::make_pending_writes_happen();
  }
  // Refers straight into the table: assigning through it takes effect at once and raises no flag,
  // which leaves the flags to the call under test.
  contour_object &object(long i) { return res->RES_OBJECT->read(nullptr)[i]; }
  surface_interp *&surface(long i) { return res->RES_SURFACE->read(nullptr)[i]; }
  void use(long i, int frame = 3) { object(i).insert_at_frame(frame, square(1, 1, 4)); }
  static std::array<long, 4> extents(const flag_res_t *f) {
    return {f->extents[0], f->extents[1], f->extents[2], f->extents[3]};
  }
  // What the four extents hold when nothing has been requested. In a raised flag, -2 also fills
  // the places that were not named, while -1 in the first place means every object.
  static constexpr std::array<long, 4> none{-2, -2, -2, -2};
};

} // namespace

TEST_F(objects_test, startup_reset_gives_palette_colours_and_default_names) {
  // The palette of the first 30 objects, shade by shade; object 30 repeats 0.
  const unsigned char palette[30][3] = {
      {255, 255, 51},  {51, 255, 0},    {25, 178, 255},  {102, 76, 255},  {229, 25, 51},   {255, 127, 0},
      {255, 255, 173}, {173, 255, 153}, {163, 224, 255}, {193, 183, 255}, {244, 163, 173}, {255, 204, 153},
      {178, 178, 35},  {35, 178, 0},    {17, 124, 178},  {71, 53, 178},   {160, 17, 35},   {178, 89, 0},
      {255, 255, 112}, {112, 255, 76},  {94, 201, 255},  {147, 130, 255}, {237, 94, 112},  {255, 165, 76},
      {102, 102, 20},  {20, 102, 0},    {10, 71, 102},   {40, 30, 102},   {91, 10, 20},    {102, 51, 0}};
  for (long i = 0; i < 200; ++i) {
    const contour_object &o = object(i);
    const unsigned char *want = palette[i % 30];
    EXPECT_EQ(o.colour, colour_t(want[0], want[1], want[2], 255)) << i;
    EXPECT_EQ(o.name, wxString::Format("Object %li", i));
    EXPECT_EQ(o.opacity, 1.0);
    EXPECT_EQ(o.roughness, 0.4);
    EXPECT_EQ(o.metallic, 0.0);
    EXPECT_EQ(o.anisotropy, 0.0);
    EXPECT_TRUE(o.solid);
  }
  EXPECT_EQ(object(0).colour, colour_t(255, 255, 51));
  EXPECT_EQ(object(7).colour, colour_t(173, 255, 153));
  EXPECT_EQ(object(7).name, "Object 7");
  // The shape model's record is never reset.
  EXPECT_EQ(object(200).name, "");
  // With no object in use the count is at its smallest, 12 rows.
  EXPECT_EQ(base_res_t::get_max_objects(), 12);
}

TEST_F(objects_test, rows_shown) {
  struct rows_case {
    const char *name;
    std::vector<long> used;
    long named; // an object given a name of the user's, or -1
    long max_before;
    long updated;
    long rows;
  };
  // The expected counts are multiples of six, from 12 up to a limit of 200. Object 4 in use still
  // fits 12 rows, but object 5 needs 18. A name given by the user keeps its row too: 197 gives
  // 198, and 198 would need 204, so it stops at 200.
  const rows_case cases[] = {
      {"objects 0 and 1", {0, 1}, -1, 12, 1, 12},
      {"none used", {}, -1, 12, 0, 12},
      {"object 4 used", {4}, -1, 12, 4, 12},
      {"object 5 used", {5}, -1, 12, 5, 18},
      {"user's name past the rows", {0, 1, 2}, 12, 18, 0, 18},
      {"default name past the rows", {0, 1, 2}, -1, 18, 0, 12},
      {"rows shrink when objects go", {0}, -1, 48, 0, 12},
      {"object beyond the rows", {30}, -1, 12, 30, 42},
      {"object 199", {199}, -1, 12, 199, 200},
      {"user's name at 197", {0}, 197, 200, 0, 198},
      {"user's name at 198", {0}, 198, 200, 0, 200},
  };
  for (const rows_case &c : cases) {
    // The cases share one table, so the contours and names of the previous case must go first. The
    // named objects have no contours, so this reset also gives them back their default names.
    clear_object(true, true, true, -1, -1, -1);
    for (long i : c.used)
      use(i);
    if (c.named >= 0) object(c.named).name = "Liver";
    base_res_t::set_max_objects(c.max_before);
    updated_object(true, false, false, c.updated, -1, -1, false);
    EXPECT_EQ(base_res_t::get_max_objects(), c.rows) << c.name;
    base_res_t::make_pending_writes_happen();
  }
}

TEST_F(objects_test, current_object_falls_back_to_zero_past_the_rows) {
  use(0);
  use(1);
  // Objects 0 and 1 in use give 12 rows, numbered 0 to 11. So 15 and 12 fall back to 0, while 5
  // and 11 stay; 12 and 11 test the two sides of the limit.
  for (long current : {15L, 5L, 12L, 11L}) {
    res->CURRENT_OBJECT->write(current);
    updated_object(true, false, false, 1, -1, -1, false);
    // Queued, not applied.
    EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), current);
    base_res_t::make_pending_writes_happen();
    EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), current >= 12 ? 0 : current) << current;
  }
}

TEST_F(objects_test, flags_carry_the_extents_and_stale_surfaces_go) {
  // Object 3: frame 5 holds a square, an emptied contour and another square.
  use(3, 5);
  object(3).insert_at_frame(5, contour());
  object(3).insert_at_frame(5, square(10, 10, 2));
  surface(3) = fake_surface(3);
  base_res_t::make_pending_writes_happen();

  // The last argument asks for tidying: the emptied contour goes, leaving two. A contour change
  // makes the surface outdated, so it is released and SURFACE is raised as well, naming only the
  // object, while CONT also carries the frame and contour.
  updated_object(false, true, false, 3, 5, 1, true);
  EXPECT_EQ(extents(res->CONT), (std::array<long, 4>{3, 5, 1, 2}));
  EXPECT_EQ(extents(res->SURFACE), (std::array<long, 4>{3, -2, -2, -2}));
  EXPECT_EQ(extents(res->OBJECT), none);
  EXPECT_EQ(surface(3), nullptr);
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0], fake_surface(3));
  const contour_set &set = object(3).sets[0];
  ASSERT_EQ(set.contours.size(), 2u);
  EXPECT_DOUBLE_EQ(set.area, 16.0 + 4.0); // measured while tidying
  base_res_t::make_pending_writes_happen();

  // A surface change keeps the surface and names the object.
  surface(3) = fake_surface(3);
  // Here the surface itself is reported as changed, so it must survive although the contours
  // changed too. The count of releases stays at 1.
  updated_object(false, true, true, 3, -1, -1, false);
  EXPECT_EQ(surface(3), fake_surface(3));
  EXPECT_EQ(freed.size(), 1u);
  EXPECT_EQ(extents(res->SURFACE), (std::array<long, 4>{3, -2, -2, -2}));
  EXPECT_EQ(extents(res->CONT), (std::array<long, 4>{3, -2, -2, -2}));
  base_res_t::make_pending_writes_happen();

  // Properties of every object.
  updated_object(true, false, false, -1, -1, -1, false);
  EXPECT_EQ(extents(res->OBJECT), (std::array<long, 4>{-1, -2, -2, -2}));
  EXPECT_EQ(extents(res->CONT), none);
  EXPECT_EQ(extents(res->SURFACE), none);
  base_res_t::make_pending_writes_happen();

  // A number past the table still names itself in the flags it asks for.
  updated_object(true, false, true, 250, -1, -1, false);
  EXPECT_EQ(extents(res->OBJECT), (std::array<long, 4>{250, -2, -2, -2}));
  EXPECT_EQ(extents(res->SURFACE), (std::array<long, 4>{250, -2, -2, -2}));
  base_res_t::make_pending_writes_happen();

  // Contours of every object: the surface goes and both flags name all.
  updated_object(false, true, false, -1, -1, -1, false);
  EXPECT_EQ(surface(3), nullptr);
  EXPECT_EQ(extents(res->SURFACE), (std::array<long, 4>{-1, -2, -2, -2}));
  EXPECT_EQ(extents(res->CONT), (std::array<long, 4>{-1, -2, -2, -2}));
  base_res_t::make_pending_writes_happen();
}

TEST_F(objects_test, cleaning_drops_empty_contours_and_sets) {
  object(2).insert_at_frame(1, contour());
  object(2).insert_at_frame(4, square(0, 0, 3));
  object(2).insert_at_frame(4, contour());
  object(2).insert_at_frame(6, contour());
  object(2).insert_at_frame(6, contour());
  // Frames 1 and 6 hold only empty contours, so their whole sets go. Frame 4 keeps its 3 by 3
  // square, hence one set with area 9.
  updated_object(false, true, false, 2, -1, -1, true);
  ASSERT_EQ(object(2).sets.size(), 1u);
  EXPECT_EQ(object(2).sets[0].frame, 4);
  EXPECT_EQ(object(2).sets[0].contours.size(), 1u);
  EXPECT_DOUBLE_EQ(object(2).sets[0].area, 9.0);
  base_res_t::make_pending_writes_happen();
}

TEST_F(objects_test, clearing) {
  // Properties reset keeps a name while the object has contours.
  use(3, 2);
  use(3, 4);
  object(3).name = "Liver";
  object(3).opacity = 0.3;
  // The name survives although this same call removes the contours: what counts is that the object
  // had them when the call began.
  clear_object(true, true, false, 3, -1, -1);
  EXPECT_EQ(object(3).name, "Liver");
  EXPECT_EQ(object(3).opacity, 1.0);
  EXPECT_TRUE(object(3).sets.empty());
  EXPECT_EQ(extents(res->OBJECT), (std::array<long, 4>{3, -2, -2, -2}));
  EXPECT_EQ(extents(res->CONT), (std::array<long, 4>{3, -2, -2, -2}));
  base_res_t::make_pending_writes_happen();

  // One contour of one frame: the rest of the set is measured again.
  use(4, 2);
  object(4).insert_at_frame(2, square(20, 20, 2));
  // Stands for the measured total of both squares, 16 + 4. Removing contour 0, the 4 by 4 one,
  // must bring it down to 4, so a total left as it was would show.
  object(4).sets[0].area = 20;
  clear_object(false, true, false, 4, 2, 0);
  ASSERT_EQ(object(4).sets.size(), 1u);
  EXPECT_EQ(object(4).sets[0].contours.size(), 1u);
  EXPECT_DOUBLE_EQ(object(4).sets[0].area, 4.0);
  EXPECT_EQ(extents(res->CONT), (std::array<long, 4>{4, 2, 0, 1}));
  base_res_t::make_pending_writes_happen();

  // A surface removed: SURFACE raised and the releaser called.
  surface(4) = fake_surface(4);
  clear_object(false, false, true, 4, -1, -1);
  EXPECT_EQ(surface(4), nullptr);
  EXPECT_EQ(freed.size(), 1u);
  EXPECT_EQ(extents(res->SURFACE), (std::array<long, 4>{4, -2, -2, -2}));
  base_res_t::make_pending_writes_happen();

  // Past the user's objects only the properties flag is raised.
  object(200).name = "Model";
  clear_object(true, true, true, 250, -1, -1);
  EXPECT_EQ(object(200).name, "Model");
  EXPECT_EQ(extents(res->OBJECT), (std::array<long, 4>{250, -2, -2, -2}));
  EXPECT_EQ(extents(res->CONT), none);
  EXPECT_EQ(extents(res->SURFACE), none);
  base_res_t::make_pending_writes_happen();
  // Without the properties argument, a number past the user's objects raises nothing at all.
  clear_object(false, true, true, 250, -1, -1);
  EXPECT_FALSE(res->OBJECT->queued);
  EXPECT_FALSE(res->CONT->queued);
}

// Frames are added as 7, 2, 5 and must end up as 2, 5, 7. The returned iterator points at the set
// that received the contour, whether that set is new or was already there.
TEST(objects_records, insert_at_frame_keeps_frame_order) {
  contour_object o;
  o.insert_at_frame(7, square(0, 0, 1));
  o.insert_at_frame(2, square(0, 0, 1));
  auto it = o.insert_at_frame(5, square(0, 0, 1));
  EXPECT_EQ(it->frame, 5);
  ASSERT_EQ(o.sets.size(), 3u);
  EXPECT_EQ(o.sets[0].frame, 2);
  EXPECT_EQ(o.sets[1].frame, 5);
  EXPECT_EQ(o.sets[2].frame, 7);
  // Marks the set as measured, so the check below can see that adding a contour puts the area back
  // to -1, meaning not measured.
  o.sets[2].area = 1.0;
  it = o.insert_at_frame(7, square(3, 3, 1));
  EXPECT_EQ(it - o.sets.begin(), 2);
  EXPECT_EQ(o.sets.size(), 3u);
  EXPECT_EQ(o.sets[2].contours.size(), 2u);
  EXPECT_EQ(o.sets[2].area, -1.0);
  o.insert_at_frame(9, square(0, 0, 1));
  EXPECT_EQ(o.sets.back().frame, 9);
  EXPECT_EQ(o.sets.back().centroid, vertex2d(0, 0));
}

// Entry 0 of each table belongs to no object and is opaque white with default material; object i
// is at entry i + 1. The -1 fill shows which entries were written: with no objects given, only
// entry 0 is.
TEST(objects_records, object_maps) {
  std::vector<float> rgba(4 * 201, -1.0f), material(3 * 201, -1.0f);
  create_object_maps(nullptr, rgba.data(), material.data());
  EXPECT_EQ(std::vector<float>(rgba.begin(), rgba.begin() + 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_EQ(std::vector<float>(material.begin(), material.begin() + 3), (std::vector<float>{0.4f, 0, 0}));
  EXPECT_EQ(rgba[4], -1.0f);
  EXPECT_EQ(material[3], -1.0f);

  std::vector<contour_object> objects(201);
  objects[0].colour = colour_t(255, 0, 51);
  objects[0].opacity = 0.5;
  objects[199].metallic = 0.25;
  objects[199].anisotropy = 0.75;
  objects[200].roughness = 0.125; // the model's record has no entry
  create_object_maps(objects.data(), rgba.data(), material.data());
  // Object 0 is at entry 1, which starts at index 4. Colour bytes are divided by 255, so 51
  // becomes 0.2, and the fourth value is the opacity.
  EXPECT_EQ(rgba[4], 1.0f);
  EXPECT_EQ(rgba[5], 0.0f);
  EXPECT_EQ(rgba[6], 0.2f);
  EXPECT_EQ(rgba[7], 0.5f);
  // Object 199 is at entry 200, the last one: metallic at index 601 and anisotropy at 602, after
  // roughness at 600.
  EXPECT_EQ(material[3 * 200 + 1], 0.25f);
  EXPECT_EQ(material[3 * 201 - 1], 0.75f);
  for (float v : material)
    EXPECT_NE(v, 0.125f);
  create_object_maps(objects.data(), rgba.data(), nullptr); // no material table
}

TEST_F(objects_test, document_volume_uses_the_frame_poses_and_pixel_sizes) {
  // Sections of 20 x 10 pixels of 0.1 cm (2 cm^2) on frames 1 cm apart.
  contour_object &o = object(0);
  for (int f = 0; f < 3; ++f) {
    contour c;
    c.vertices = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    c.closed = true;
    o.insert_at_frame(f, c);
  }
  EXPECT_EQ(planimetry_volume(&o), 0.0); // no poses yet
  res->RES_XSCALE->write(0.1);
  res->RES_YSCALE->write(0.1);
  // Each pose is six floats, position first and then angles, so only z changes, by 1 cm per frame.
  // The array comes from new[] and is handed to the counted pointer.
  for (int f = 0; f < 3; ++f)
    bufp->positions.push_back(counted_array_ptr<float>(new float[6]{0, 0, float(f), 0, 0, 0}));
  // Three sections span two gaps of 1 cm, so 2 cm^2 over 2 cm gives 4 cm^3. With the tilt below,
  // the distance along the normal is multiplied by cos 60 = 0.5, which gives 2.
  EXPECT_NEAR(planimetry_volume(&o), 4.0, 1e-9);
  // The calibration tilts the image plane by 60 degrees: half the distance.
  res->RES_ELEVATION->write(60.0);
  EXPECT_NEAR(planimetry_volume(&o), 2.0, 1e-9);
}
