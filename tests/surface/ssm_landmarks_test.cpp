// Fitting the shape model to placed landmarks beside numpy's Umeyama
// similarity, the six-parameter fit of two landmarks, the missing-landmark
// warning, implant scaling, mirroring, and the rule that accepts, restarts or refuses a fit's scale.

#include "fit_fixture.h"

#include "core/landmark.h"
#include "resources/landmark_lines.h"
#include "support/log_capture.h"
#include "surface/fit_transforms.h"

#include <limits>

namespace {

// Checks how a registration is found from landmarks placed by hand. Most cases install a small
// mesh, place landmarks by name in centimetres, call fit_to_landmarks and compare the
// registration, which maps model millimetres to scene millimetres; hence the factor of ten between
// placed and fitted points. The helpers add landmarks, compare matrices and read reference fits
// from the peer's text output. The implant cases load a file instead, and there the insertion
// length takes the place of the matrix scale.
class landmarks_test : public fit_fixture {
protected:
  // Gives the whole determinant, not just its sign: below zero means the registration mirrors, and
  // its cube root is the uniform scale, which the two-landmark case uses.
  static double block_sign(const fit_model &f) { return block_determinant(f.registration); }
  static bool same(const matrix16d &a, const matrix16d &b) {
    for (int i = 0; i < 16; ++i)
      if (std::fabs(a[i] - b[i]) > 1e-12) return false;
    return true;
  }
  void place(const wxString &name, vertex3d cm) { res->RES_LANDMARKS->read(nullptr)->add(cm, name, LMARK_DATA); }

  struct similarity {
    double sum_sq = 0;
    std::vector<vertex3d> fitted;
  };
  // Consumes one block of the peer's output and leaves the stream at the next, so blocks must be
  // read in the order they were written.
  static similarity read_similarity(std::istream &in, size_t k) {
    similarity s;
    double skip;
    // One scale, nine rotation entries and three translation entries make the 13 numbers passed
    // over before the sum of squares.
    for (int i = 0; i < 13; ++i)
      in >> skip; // scale, rotation, translation
    in >> s.sum_sq;
    s.fitted.resize(k);
    for (vertex3d &p : s.fitted)
      in >> p.x >> p.y >> p.z;
    return s;
  }
};

TEST_F(landmarks_test, the_fits_after_a_load_equal_the_mirrored_and_the_plain_umeyama_similarity) {
  const size_t k = 5;
  std::istringstream in = peer("landmarks 7 5");
  std::vector<vertex3d> points(k), placed(k);
  for (vertex3d &p : points)
    in >> p.x >> p.y >> p.z;
  for (vertex3d &p : placed)
    in >> p.x >> p.y >> p.z;
  // Declarators are initialised from left to right, so the plain fit takes the first block and the
  // mirrored fit the second. Swapping the names would swap the references.
  const similarity plain = read_similarity(in, k), reflected = read_similarity(in, k);
  // A failed read leaves the stream failed, so this one check covers the points and both blocks.
  ASSERT_TRUE(in);
  fit_model &f = install_mesh(points, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}, {0, 1, 2, 3, 4});
  for (size_t i = 0; i < k; ++i)
    place(wxString::Format("L%i", int(i)), placed[i]);

  // A fit flips the mirrored flag it finds. The flag is clear after a load, so the first call
  // gives the mirrored fit and the second the plain one; the two calls cannot change places.
  f.fit_to_landmarks();
  EXPECT_TRUE(f.mirrored);
  EXPECT_LT(block_sign(f), 0);
  double sum_sq = 0;
  for (size_t i = 0; i < k; ++i)
    sum_sq += (f.registration * points[i] - placed[i] * 10.0).length2();
  // The mirrored fit is compared by its residual alone, to one part in ten thousand of the
  // reference sum; the plain fit below is compared point by point.
  EXPECT_NEAR(sum_sq, reflected.sum_sq, 1e-4 * reflected.sum_sq);

  f.fit_to_landmarks();
  EXPECT_FALSE(f.mirrored);
  for (size_t i = 0; i < k; ++i)
    EXPECT_LT((f.registration * points[i] - plain.fitted[i]).length(), 1e-4) << i;
  EXPECT_EQ(f.n_landmarks_found, 5u);
  EXPECT_TRUE(f.model_object.has_landmark_target[3]);
  EXPECT_LT((f.model_object.landmark_targets[3] - placed[3] * 10.0).length(), 1e-12);
}

// Two points give six equations, enough for three translations, two angles and one scale, while a
// turn about the line joining them stays free and is expected to be zero. The model points lie 10
// mm apart and the placed ones (5, 5, 8) mm apart, a length of 10.68, so the scale is about 1.068.
TEST_F(landmarks_test, two_landmarks_fit_six_parameters_without_roll) {
  fit_model &f = install_mesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}}, {{0, 1, 2}}, {0, 1, 2});
  place("L0", {1, 2, 3});
  place("L1", {1.5, 2.5, 3.8});
  f.mirrored = true; // the fit flips it: this one is not mirrored
  log_capture log;
  f.fit_to_landmarks();
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  EXPECT_EQ(f.n_landmarks_found, 2u);
  // Two points are met exactly by the six parameters.
  EXPECT_LT((f.registration * vertex3d(0, 0, 0) - vertex3d(10, 20, 30)).length(), 1e-4);
  EXPECT_LT((f.registration * vertex3d(10, 0, 0) - vertex3d(15, 25, 38)).length(), 1e-4);
  matrix16d unit = f.registration;
  // The determinant of a uniformly scaled rotation is the scale cubed. Dividing the nine block
  // entries by its cube root leaves a pure rotation to decompose; the translation entries must not
  // be divided.
  const double s = std::cbrt(block_sign(f));
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
    unit[i] /= s;
  double x, y, z, az, el, roll;
  unit.decompose(&x, &y, &z, &az, &el, &roll);
  EXPECT_NEAR(roll, 0, 1e-9);
}

TEST_F(landmarks_test, with_one_landmark_placed_nothing_is_fitted_and_the_others_are_named) {
  fit_model &f = install_mesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}, {0, 1, 2});
  f.landmarks[0].name = "A";
  f.landmarks[1].name = "B";
  f.landmarks[2].name = "C";
  place("A", {1, 1, 1});
  // A pose other than the identity, so that a refused fit which reset the registration would be
  // noticed as well as one that changed it.
  f.registration.forward(1, 2, 3);
  const matrix16d before = f.registration;
  log_capture log;
  f.fit_to_landmarks();
  EXPECT_TRUE(log.has(wxLOG_Warning, "First place a landmark on one of:\nB\nC\n")) << log.dump();
  EXPECT_TRUE(same(f.registration, before));
  EXPECT_FALSE(f.mirrored);
  EXPECT_EQ(f.next_unidentified_landmark(), "B");
}

// Fitting finds placed landmarks by name: a data file with a second line of
// a name keeps that landmark under a name of its own, and the fit takes the
// first, as it found it before the file was saved.
TEST_F(landmarks_test, a_second_line_of_a_name_in_a_data_file_leaves_the_fit_its_first_landmark) {
  fit_model &f = install_mesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}, {0, 1, 2});
  f.landmarks[0].name = "A";
  f.landmarks[1].name = "B";
  f.landmarks[2].name = "C";
  landmarks &list = *res->RES_LANDMARKS->read(nullptr);
  {
    // Supplies the file name that the warning below quotes, and stays in scope while the lines are
    // read and taken.
    const landmark_file_lines lines("/data/twice.dq");
    log_capture log;
    for (const char *line : {"1 2 3 A", "4 5 6 B", "7 8 9 A"}) {
      landmark_t l;
      ASSERT_EQ(read_landmark_line(line, &l), line_read::taken) << line;
      // The third line meets an A already in the list, so it is stored as "A 2" with its position
      // kept; the first A remains the one a search by name finds.
      take_read_landmark(list, l);
    }
    EXPECT_TRUE(log.has(
        wxLOG_Warning, "Landmark \"A\" in data file /data/twice.dq is named \"A 2\": another landmark bears its name."))
        << log.dump();
  }
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].name, "A 2");
  // Two of the three names are enough for success. C stays unfound, and the positions come back in
  // millimetres: 1 2 3 in the file becomes (10, 20, 30).
  ASSERT_TRUE(f.check_for_landmarks(false));
  EXPECT_EQ(f.n_landmarks_found, 2u);
  EXPECT_EQ(f.landmarks[0].data_position, vertex3d(10, 20, 30));
  EXPECT_EQ(f.landmarks[1].data_position, vertex3d(40, 50, 60));
  EXPECT_FALSE(f.landmarks[2].found);
  EXPECT_EQ(f.next_unidentified_landmark(), "C");
}

TEST_F(landmarks_test, implant_insertion_grows_to_thirty_millimetres_and_shrinks_freely) {
  {
    log_capture log;
    ASSERT_EQ(model().parse_ply_and_ssm_files((fixtures() / "implant_one.ply").string()), 0) << log.dump();
  }
  fit_model &f = model();
  f.insertion_length = 29;
  // The length before the call decides whether it may grow: 29 is under 30 and becomes 31.9, but
  // from 31.9 a second factor of 1.1 changes nothing. Shrinking has no such stop, so 31.9 × 0.9
  // gives 28.71.
  for (double expected_after : {31.9, 31.9}) {
    f.set_scaled_registration_matrix(f.registration, 1.1);
    EXPECT_NEAR(f.insertion_length, expected_after, 1e-12);
  }
  f.set_scaled_registration_matrix(f.registration, 0.9);
  EXPECT_NEAR(f.insertion_length, 28.71, 1e-12);
  EXPECT_TRUE(same(f.registration, matrix16d())); // the implant scales by its length alone
}

TEST_F(landmarks_test, mirroring_twice_restores_the_transform) {
  std::vector<vertex3d> p;
  std::vector<ssm_triangle_t> t;
  ellipsoid(5, 7, 9, 5, 6, &p, &t, vertex3d(3, -4, 6));
  fit_model &f = install_mesh(p, t);
  f.registration.forward(4, 5, 6, 30, 20, 10);
  const matrix16d before = f.registration;
  f.reflect_registration_matrix();
  EXPECT_LT(block_sign(f), 0);
  // The reflection leaves the model's centroid where it was in the scene, so mirroring does not
  // make the model jump away from the data.
  EXPECT_LT((f.registration * f.model_object.centroid - before * f.model_object.centroid).length(), 1e-12);
  f.reflect_registration_matrix();
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(f.registration[i], before[i], 1e-12) << i;
  EXPECT_FALSE(f.mirrored);
}

TEST_F(landmarks_test, scaling_or_mirroring_without_a_model_surface_warns) {
  log_capture log;
  model().reflect_registration_matrix();
  model().set_scaled_registration_matrix(matrix16d(), 2);
  EXPECT_EQ(log.entries().size(), 2u);
  EXPECT_TRUE(log.has(wxLOG_Warning, "First load a shape model\n")) << log.dump();
  EXPECT_TRUE(same(model().registration, matrix16d()));
}

TEST_F(landmarks_test, an_implant_fit_at_a_realistic_length_uses_its_last_run) {
  {
    log_capture log;
    ASSERT_EQ(model().parse_ply_and_ssm_files((fixtures() / "implant_one.ply").string()), 0) << log.dump();
  }
  fit_model &f = model();
  // Landmarks where the implant's own lie at 20 mm: no run reaches the
  // accepted range below 8 mm, so the last run's length is kept.
  f.generate_electrode_array(20, false, true);
  // A copy, because the next call generates the array again and the trial positions are still
  // needed for comparison and placing.
  const std::vector<ssm_landmark_t> trial = f.landmarks;
  f.generate_electrode_array(20, false, false);
  for (const ssm_landmark_t &l : trial) {
    // The trial length moved each landmark onto its ring of that length.
    EXPECT_LT((l.model_position - f.model_object.warped_points[size_t(l.index)]).length(), 1e-12) << l.name;
    place(l.name, l.model_position / 10.0);
  }
  f.generate_electrode_array(f.insertion_length, false, false);
  // The landmarks were placed where the model itself has them at 20 mm, so this offset pose is a
  // wrong start that the fit has to leave; the last check relies on that.
  f.registration.forward(1, 2, 3, 4, 5, 6);
  const matrix16d before = f.registration;
  log_capture log;
  f.fit_to_landmarks();
  EXPECT_FALSE(log.has(wxLOG_Warning, "Shape model could not be fitted to the landmarks\n")) << log.dump();
  EXPECT_NEAR(f.insertion_length, 20.0, 0.5);
  EXPECT_FALSE(same(f.registration, before));
}

// An implant's scale is accepted below 8 and restarted from 8 upwards, as 7.9 and 8 show, while
// another model is accepted at 20 too. Zero, negative and undefined scales are neither accepted
// nor usable, and usability does not depend on the implant flag.
TEST(landmark_fit_rule, restarts_below_the_accepted_range_and_refuses_only_an_unusable_scale) {
  struct row {
    double v;
    bool implant, accepted, usable;
  };
  // NaN fails every ordered comparison, so a rule written as a rejection of v <= 0 would let it
  // through; the rule has to ask for v > 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const row &r : std::vector<row>{{1.2, false, true, true},
                                       {20, false, true, true},
                                       {7.9, true, true, true},
                                       {8, true, false, true},
                                       {20, true, false, true},
                                       {0, false, false, false},
                                       {-1, true, false, false},
                                       {nan, false, false, false}}) {
    EXPECT_EQ(landmark_fit_accepted(r.v, r.implant), r.accepted) << r.v << " implant " << r.implant;
    EXPECT_EQ(landmark_fit_usable(r.v), r.usable) << r.v;
  }
}

} // namespace
