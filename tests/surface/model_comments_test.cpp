// The parameter comments of a model file one at a time, and the mode file's
// short reads.

#include "support/log_capture.h"
#include "surface/model_files.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// A row holds one comment and the full header expected after it, so fields the comment does not
// name are checked to keep their defaults: 1.0 for the hint, zero, false or empty for the others.
struct comment_case {
  const char *comment;
  double lad_hint;
  bool implant;
  std::vector<double> lengths, separations;
  double lead_radius, insertion;
  const char *landmark; // null: none added
  long index;
  // A row that leaves this out does not check the log at all, so it does not show that nothing was
  // logged.
  const char *warning = nullptr; // logged, when given
};

// A radius hint must be finite and end the comment: blanks before it are skipped, but a blank or
// carriage return after it leaves the default 1.0. Electrode values go in pairs: from "1.5 0.5 2
// -1 1.5 0.7 3" the pair with -1 is skipped, reading goes on, and the final 3 has no partner and
// is dropped, whereas a word such as "x" ends the reading. A landmark's name runs to the last
// quote, so it may hold quotes, and its index must be a whole number.
const comment_case comment_cases[] = {
    {"LAD sphere radius hint 2.5", 2.5, false, {}, {}, 0, 0, nullptr, 0},
    {"LAD sphere radius hint   3e-1", 0.3, false, {}, {}, 0, 0, nullptr, 0},
    {"LAD sphere radius hint 2.5 ", 1.0, false, {}, {}, 0, 0, nullptr, 0}, // a blank after it
    {"LAD sphere radius hint 2.5\r", 1.0, false, {}, {}, 0, 0, nullptr, 0},
    {"LAD sphere radius hint inf", 1.0, false, {}, {}, 0, 0, nullptr, 0},
    {"LAD sphere radius hint nan", 1.0, false, {}, {}, 0, 0, nullptr, 0},
    {"LAD sphere radius hint 1e999", 1.0, false, {}, {}, 0, 0, nullptr, 0},
    {"implant lead radius 0.25", 1.0, false, {}, {}, 0.25, 0, nullptr, 0},
    {"implant first electrode insertion length 0x1p3", 1.0, false, {}, {}, 0, 8, nullptr, 0},
    {"implant electrode lengths separations 1.5 0.5 2 -1 1.5 0.7 3",
     1.0,
     false,
     {1.5, 1.5},
     {0.5, 0.7},
     0,
     0,
     nullptr,
     0},
    {"implant electrode lengths separations 1.5 0.5 x 1 2 2", 1.0, false, {1.5}, {0.5}, 0, 0, nullptr, 0},
    {"implant electrode lengths separations 1.5 inf", 1.0, false, {}, {}, 0, 0, nullptr, 0},
    {"cochlear implant", 1.0, true, {}, {}, 0, 0, nullptr, 0},
    {"FIT_MODEL_LM \"tip \"of\" it\"   12", 1.0, false, {}, {}, 0, 0, "tip \"of\" it", 12},
    {"FIT_MODEL_LM \"a\" 12 extra", 1.0, false, {}, {}, 0, 0, "a", 12},
    // Kept as a placed landmark keeps its name, so that fitting finds it.
    {"FIT_MODEL_LM \" tip  of\tit \" 7",
     1.0,
     false,
     {},
     {},
     0,
     0,
     "tip of it",
     7,
     "Landmark \" tip  of\tit \" of the shape model is read as \"tip of it\": a data file cannot hold its name as it "
     "is."},
    // A name no landmark line holds could never be placed: the first free
    // default name stands for it.
    {"FIT_MODEL_LM \"\" 7",
     1.0,
     false,
     {},
     {},
     0,
     0,
     "Landmark 1",
     7,
     "Landmark \"\" of the shape model is read as \"Landmark 1\": a data file cannot hold its name."},
    {"FIT_MODEL_LM \"a\" 12\r", 1.0, false, {}, {}, 0, 0, nullptr, 0},
    {"FIT_MODEL_LM \"a\" 1.5", 1.0, false, {}, {}, 0, 0, nullptr, 0},
    {"FIT_MODEL_LM a 3", 1.0, false, {}, {}, 0, 0, nullptr, 0},
    // A quoted name holding an earlier keyword is taken as that keyword.
    {"FIT_MODEL_LM \"implant lead radius\" 2", 1.0, false, {}, {}, 0, 0, nullptr, 0},
    {"FIT_MODEL_LM \"implant lead radius\" #0.5", 1.0, false, {}, {}, 0.5, 0, nullptr, 0},
    {"nothing known", 1.0, false, {}, {}, 0, 0, nullptr, 0},
};

class model_comment : public ::testing::TestWithParam<comment_case> {};

TEST_P(model_comment, sets_what_its_keyword_names) {
  const comment_case &c = GetParam();
  // A new header for each row keeps one comment's effect from showing in the next.
  model_header h;
  log_capture log;
  read_model_comment(h, wxString::FromUTF8(c.comment), "/models");
  if (c.warning) {
    EXPECT_TRUE(log.has(wxLOG_Warning, c.warning)) << log.dump();
  }
  EXPECT_EQ(h.lad_radius_hint, c.lad_hint);
  EXPECT_EQ(h.implant, c.implant);
  EXPECT_EQ(h.electrode_lengths, c.lengths);
  EXPECT_EQ(h.electrode_separations, c.separations);
  // The electrode count has to follow the pairs kept, not the numbers written in the comment.
  EXPECT_EQ(h.n_electrodes, int(c.lengths.size()));
  EXPECT_EQ(h.lead_radius, c.lead_radius);
  EXPECT_EQ(h.insertion_length, c.insertion);
  // This must stop the test on a mismatch, since landmarks[0] is read below.
  ASSERT_EQ(h.landmarks.size(), c.landmark ? 1u : 0u);
  if (c.landmark) {
    EXPECT_EQ(h.landmarks[0].name, wxString::FromUTF8(c.landmark));
    EXPECT_EQ(h.landmarks[0].index, c.index);
    // Reading a comment records the name and index; it does not mark the landmark as found.
    EXPECT_FALSE(h.landmarks[0].found);
  }
}

// The tests are numbered by row, so a row put in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(table, model_comment, ::testing::ValuesIn(comment_cases));

// Landmarks of a model fit placed landmarks of the same name, and a placed
// landmark bears a name a landmark line reads back: each of a model's
// landmarks whose name no line holds gets a default name of its own.
TEST(model_comments, landmarks_named_nothing_a_line_holds_get_names_of_their_own) {
  model_header h;
  log_capture log;
  // The order matters: "Landmark 1" is taken by the first comment, so the empty name gets 2 and
  // the name of blanks gets 3.
  for (const char *c : {"FIT_MODEL_LM \"Landmark 1\" 0", "FIT_MODEL_LM \"\" 1", "FIT_MODEL_LM \" \t \" 2"})
    read_model_comment(h, c, "/models");
  std::vector<wxString> names;
  for (const ssm_landmark_t &l : h.landmarks)
    names.push_back(l.name);
  EXPECT_EQ(names, (std::vector<wxString>{"Landmark 1", "Landmark 2", "Landmark 3"}));
  EXPECT_TRUE(
      log.has(wxLOG_Warning,
              "Landmark \" \t \" of the shape model is read as \"Landmark 3\": a data file cannot hold its name."))
      << log.dump();
}

TEST(model_comments, sub_structures_are_looked_up_beside_the_model) {
  model_header h;
  // Just the last part of each path is kept, after either kind of slash, and joined to the model's
  // folder.
  for (const char *c : {"FIT_MODEL_MS \"jaw\" ../../etc/passwd", "FIT_MODEL_MS \"b\" C:\\models\\b.ply",
                        "FIT_MODEL_MS \"c\" c.ply", "MS_REFLECTED"})
    read_model_comment(h, c, "/models");
  ASSERT_EQ(h.substructures.size(), 3u);
  EXPECT_EQ(h.substructures[0].name, "jaw");
  EXPECT_EQ(h.substructures[0].file_name, "/models/passwd");
  EXPECT_EQ(h.substructures[1].file_name, "/models/b.ply");
  EXPECT_EQ(h.substructures[2].file_name, "/models/c.ply");
  EXPECT_TRUE(h.reflected);
  // "cochlear implant" clears what came before it.
  read_model_comment(h, "implant lead radius 0.2", "");
  // The radius of 0.2 goes back to 0, so in a model file this comment has to stand before the
  // implant values meant to last.
  read_model_comment(h, "cochlear implant", "");
  EXPECT_EQ(h.lead_radius, 0);
}

TEST(model_comments, landmarks_off_the_mesh_are_dropped_with_a_warning) {
  model_header h;
  // With 10 vertices the valid indices are 0 to 9, so 9 and 10 test the upper limit and -1 the
  // lower. Reading accepts them all, as the range is checked later by drop_landmarks_outside.
  for (const char *c :
       {"FIT_MODEL_LM \"a\" 0", "FIT_MODEL_LM \"b\" 10", "FIT_MODEL_LM \"c\" -1", "FIT_MODEL_LM \"d\" 9"})
    read_model_comment(h, c, "");
  // The log starts after the reading, so the two entries below come from the dropping alone.
  log_capture log;
  drop_landmarks_outside(h, 10);
  ASSERT_EQ(h.landmarks.size(), 2u);
  // The landmarks kept, a and d, stay in their order.
  EXPECT_EQ(h.landmarks[1].name, "d");
  ASSERT_EQ(log.entries().size(), 2u);
  EXPECT_EQ(log.entries()[0].text, "Model fitting landmark \"b\" is on vertex 10, but the model has 10 vertices; it is "
                                   "left out");
}

TEST(model_comments, short_mode_files_name_the_value_that_is_missing) {
  // The lengths are given because the bytes contain zeros, at which a plain string would end. The
  // counts are four bytes, low byte first: 3c 00 00 00 is the 60 expected. The first case breaks
  // off inside that count, the second inside the number of modes, and the third is whole but says
  // 61.
  const struct {
    std::string bytes;
    const char *warning;
  } cases[] = {{std::string("\x3c\0", 2), "Could not read number of variables from SSM file"},
               {std::string("\x3c\0\0\0\x02\0", 6), "Could not read the number of modes from SSM file"},
               {std::string("\x3d\0\0\0\x02\0\0\0", 8), "Number of SSM variables does not match surface"}};
  for (const auto &c : cases) {
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    // The stream is left at its end, so read_mode_file has to go back to the start itself.
    fflush(f);
    std::vector<float> mean, eigen;
    std::vector<std::vector<float>> basis;
    // A value no file here gives, to show that a failed read leaves it alone, even in the third
    // case, where the file does hold a mode count of 2.
    int modes = -1;
    log_capture log;
    EXPECT_EQ(read_mode_file(f, 60, &mean, &eigen, &basis, &modes), 2);
    // The caller still owns the file after a failed read; closing it before the checks also
    // removes it when one of them ends the test.
    fclose(f);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].text, c.warning);
    EXPECT_EQ(modes, -1);
    EXPECT_TRUE(mean.empty());
  }
}

} // namespace
