// Whole data files: reading the fixture documents, writing them back, the
// refusals that leave an empty document, the memory rule and the atomic save.

#include "core/atomic_file.h"
#include "core/dynabuf.h"
#include "resources/frames_file.h"
#include "resources/res_catalogue.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"
#include "support/unprivileged.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_reset.h"
#include "volume/volume_startup.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>

namespace fs = std::filesystem;

namespace {

ino_t inode(const fs::path &p) { return stat_of(p).st_ino; }

class data_file : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    dicom_utility::dicom = dicom_t();
    install_volume_code();
    dir = fresh_test_dir("kel_dq");
    for (const char *name : {"posed.dq", "posed.dxi", "short.dq", "short.dxi"})
      fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / name, dir / name);
  }
  void TearDown() override {
    frames_write_fault = nullptr;
    atomic_file_fault = nullptr;
    frames_memory_bytes = saved_memory;
    dicom_utility::clear_dicom();
    catalogue_fixture::TearDown();
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  std::string fixture(const char *name) { return slurp(fs::path(KEL_TEST_DATA) / "dq" / name); }
  // Writes a data file made from the fixture with one line replaced.
  fs::path variant(const std::string &from, const std::string &to) {
    std::string text = fixture("posed.dq");
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(dir / "variant.dq", std::ios::binary) << text;
    return dir / "variant.dq";
  }
  // Saves the document over `file` (its text to *saved), empties the document,
  // landmarks and all, and reads the file again, the log cleared first.
  static void save_empty_and_reopen(const fs::path &file, log_capture &log, std::string *saved) {
    ASSERT_TRUE(try_write_dorvanix_file(file.string())) << log.dump();
    *saved = slurp(file);
    clear_static_resources();
    res->RES_LANDMARKS->value->clear();
    base_res_t::make_pending_writes_happen();
    log.clear();
    ASSERT_TRUE(try_read_dorvanix_file(file.string())) << log.dump();
  }
  // Fiducials stay when a document is emptied.
  bool document_empty() {
    for (const landmark_t &l : *res->RES_LANDMARKS->value)
      if (l.kind != LMARK_FIDUCIAL) return false;
    return bufp->images.empty() && bufp->timestamps.empty() && res->RES_OBJECT->value[0].sets.empty() &&
           res->RES_CURVE->value->empty() && res->COMMENT->value->empty();
  }
  size_t entries() { return entries_in(dir); }
  // Opens the fixture document into an emptied one and changes it, its frames included.
  void open_and_change(const fs::path &file) {
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    log_capture log;
    ASSERT_TRUE(try_read_dorvanix_file(file.string())) << log.dump();
    ASSERT_EQ(res->RES_OBJECT->value[0].name, "Liver");
    ASSERT_EQ(bufp->images.size(), 120u);
    res->RES_OBJECT->value[0].name = "Renamed";
    bufp->images[0].ptr->pixels[0] ^= 0xFF;
    res->RES_BIN_IM_FILENAME->write(res->RES_BIN_IM_FILENAME->value);
  }
  bool old_pair_in_place() {
    return slurp(dir / "posed.dq") == fixture("posed.dq") && slurp(dir / "posed.dxi") == fixture("posed.dxi");
  }
  fs::path dir;
  long long (*saved_memory)() = frames_memory_bytes;
};

TEST_F(data_file, posed_document_reads_and_writes_back_byte_for_byte) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 120);
  EXPECT_EQ(bufp->images.size(), 120u);
  EXPECT_EQ(bufp->positions.size(), 120u);
  EXPECT_EQ(bufp->timestamps[119], 119000u);
  EXPECT_EQ(bufp->images[3].ptr->pixels[0], 21);
  EXPECT_EQ(res->COMMENT->value->size(), 2u);
  EXPECT_EQ(res->RES_LANDMARKS->value->size(), 4u);
  EXPECT_EQ((*res->RES_LANDMARKS->value)[1].kind, LMARK_FIDUCIAL);
  EXPECT_EQ(res->RES_CURVE->value->size(), 1u);
  EXPECT_EQ(res->RES_OBJECT->value[3].sets.size(), 3u);
  EXPECT_EQ(res->RES_OBJECT->value[1].name, "Left kidney");
  // A read document is clean and its history empty.
  EXPECT_FALSE(base_res_t::file_needs_save(3, nullptr));

  // Saving with its frames marked changed writes both files anew.
  res->RES_BIN_IM_FILENAME->write(res->RES_BIN_IM_FILENAME->value);
  const ino_t frames_before = inode(dir / "posed.dxi");
  ASSERT_TRUE(try_write_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  EXPECT_EQ(slurp(dir / "posed.dq"), fixture("posed.dq"));
  EXPECT_EQ(slurp(dir / "posed.dxi"), fixture("posed.dxi"));
  EXPECT_NE(inode(dir / "posed.dxi"), frames_before);
  EXPECT_FALSE(base_res_t::file_needs_save(3, nullptr));

  // A second save with unchanged frames leaves the frames file alone.
  const ino_t frames_saved = inode(dir / "posed.dxi");
  const ino_t data_saved = inode(dir / "posed.dq");
  ASSERT_TRUE(try_write_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  EXPECT_EQ(inode(dir / "posed.dxi"), frames_saved);
  EXPECT_NE(inode(dir / "posed.dq"), data_saved);
  EXPECT_EQ(slurp(dir / "posed.dq"), fixture("posed.dq"));
  EXPECT_EQ(entries(), 4u);
}

// A frame count above the frames held writes a frame line for each frame held
// only, so that the file never claims frames its frames file does not hold.
TEST_F(data_file, a_frame_count_above_the_frames_held_writes_lines_for_the_frames_held) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  res->RES_BUF_FRAMES->write_no_changeprocs(500);
  base_res_t::make_pending_writes_happen();
  ASSERT_TRUE(try_write_dorvanix_file((dir / "count.dq").string())) << log.dump();
  const std::string text = slurp(dir / "count.dq");
  long lines = 0;
  for (size_t at = text.find("\nIM "); at != std::string::npos; at = text.find("\nIM ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 120);
  // The frame lines are the ones read.
  const std::string original = fixture("posed.dq");
  const size_t first = original.find("\nIM "), end = original.rfind("\nIM ");
  EXPECT_NE(text.find(original.substr(first, original.find('\n', end + 1) - first)), std::string::npos);
}

// Data files, with or without comments or a byte-order mark and in any case of
// file name, can be data files; image data (binary, or a text header of another
// format), bytes of no format and a file that cannot be read cannot.
TEST_F(data_file, only_keyword_text_looks_like_a_data_file) {
  const auto write = [&](const char *name, const std::string &text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  // Bytes of no format without a NUL byte, in lines that are not UTF-8.
  std::string noise;
  std::mt19937 bytes(3);
  for (int i = 0; i < 70000; ++i)
    noise += static_cast<char>(1 + bytes() % 255);
  const struct {
    std::string file;
    bool data;
  } rows[] = {
      {(dir / "posed.dq").string(), true},
      {write("copy.dat", fixture("posed.dq")), true},
      {write("empty.txt", ""), true},
      {write("comments.txt", "# only\n\n#  comments\n"), true},
      {write("crlf.dat", "\r\n  RES_BUF_FRAMES 3\r\n"), true},
      {(dir / "posed.dxi").string(), false},
      {write("header.nhdr", "NRRD0004\ntype: short\n"), false},
      {write("image.mhd", "ObjectType = Image\n"), false},
      {write("nul.dat", std::string("RES_BUF_FRAMES 3\n\0", 18)), false},
      {write("bom.dat", "\xEF\xBB\xBFRES_BUF_FRAMES 3\n"), true},
      {write("bom_comment.dat", "\xEF\xBB\xBF# note\nRES_BUF_FRAMES 3\n"), true},
      {write("latin1.dat", "\xE9t\xE9 RES_BUF_FRAMES 3\n"), false},
      {write("noise.dat", noise), false},
      {(dir / "missing.dat").string(), false},
  };
  for (const auto &r : rows)
    EXPECT_EQ(looks_like_data_file(r.file), r.data) << r.file;
}

TEST_F(data_file, every_kind_of_line_end_reads_the_same_document) {
  for (const std::string end : {"\r\n", "\r", "\n\r"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    std::string text = fixture("posed.dq");
    std::string converted;
    for (char c : text)
      converted += c == '\n' ? end : std::string(1, c);
    std::ofstream(dir / "ends.dq", std::ios::binary) << converted;
    log_capture log;
    ASSERT_TRUE(try_read_dorvanix_file((dir / "ends.dq").string())) << log.dump();
    EXPECT_EQ(bufp->images.size(), 120u);
    EXPECT_EQ(res->COMMENT->value->size(), 2u);
    // Written back, it is the fixture line for line (every line's values were read whole).
    ASSERT_TRUE(try_write_dorvanix_file((dir / "ends.dq").string())) << log.dump();
    // (LF CR: the CR after each LF ends an empty line, which is skipped.)
    EXPECT_EQ(slurp(dir / "ends.dq"), text);
    clear_static_resources();
    res->RES_LANDMARKS->value->clear(); // fiducials outlive a closed document
    base_res_t::make_pending_writes_happen();
  }
}

// A data file cut short (a copy broken off, a full disk) by its text: every
// writer ends each line and the header, so a file that ends inside a line is
// opened with a warning naming the file and the last line read, and one that
// ends inside its header, which holds no document, is refused saying so.
TEST_F(data_file, a_file_cut_inside_a_line_or_its_header_says_so) {
  const std::string text = fixture("posed.dq");
  const std::string file = (dir / "cut.dq").string();
  const std::string in_header =
      "The data file " + file + " ends inside its header, so it has been cut short.\n" + "It was read as far as line ";
  const std::string in_line = "The data file " + file + " ends in the middle of line ";
  const std::string line_tail = ", so it may have been cut short and anything after that line is missing.\n"
                                "That line was read as: ";
  struct cut {
    const char *after; // the file ends right after this text
    bool opens;
    bool header;   // the cut lies in the header, else inside a line of the body
    long contours; // when it opens: the contours read, the last of them in this object
    int object;
  } cuts[] = {
      // Between two vertex pairs of the last contour: the contour is shortened.
      {"CONT 3 12 1 11.00 5.00 15.50 5.00", true, false, 16, 3},
      // Between two vertex pairs further up: later contours are lost.
      {"CONT 1 7 1 3.00 5.00 7.50 5.00", true, false, 6, 1},
      // Inside a frame line: the frame lines are too few to open.
      {"IM 50000 0.250000 -0.5", false, false, 0, 0},
      // At a line end, and inside a line, of the header.
      {"RES_BUF_HEIGHT 12\n", false, true, 0, 0},
      {"RES_BUF_WID", false, true, 0, 0},
  };
  for (const cut &c : cuts) {
    SCOPED_TRACE(c.after);
    const size_t end = text.find(c.after) + std::strlen(c.after);
    ASSERT_NE(text.find(c.after), std::string::npos);
    std::ofstream(file, std::ios::binary) << text.substr(0, end);
    const std::string before = text.substr(0, end - (c.after[std::strlen(c.after) - 1] == '\n' ? 1 : 0));
    const long line = static_cast<long>(std::count(before.begin(), before.end(), '\n')) + 1;
    const std::string last = before.substr(before.rfind('\n') + 1);
    clear_static_resources();
    res->RES_LANDMARKS->value->clear();
    base_res_t::make_pending_writes_happen();
    log_capture log;
    EXPECT_EQ(try_read_dorvanix_file(file), c.opens) << log.dump();
    if (c.header) {
      const std::string error = in_header + std::to_string(line) + ": " + last + "\nUnable to load this file.\n";
      EXPECT_TRUE(log.has(wxLOG_Error, error)) << error << "\n" << log.dump();
      EXPECT_TRUE(document_empty());
      continue;
    }
    const std::string warning = in_line + std::to_string(line) + line_tail + last;
    EXPECT_TRUE(log.has(wxLOG_Warning, warning)) << warning << "\n" << log.dump();
    if (!c.opens) continue;
    long contours = 0;
    for (int o = 0; o < 4; ++o)
      for (const contour_set &s : res->RES_OBJECT->value[o].sets)
        contours += static_cast<long>(s.contours.size());
    EXPECT_EQ(contours, c.contours);
    EXPECT_EQ(bufp->images.size(), 120u);
    // The contour cut between its pairs keeps the two read whole.
    ASSERT_FALSE(res->RES_OBJECT->value[c.object].sets.empty());
    EXPECT_EQ(res->RES_OBJECT->value[c.object].sets.back().contours.back().vertices.size(), 2u);
  }
}

// Text with no keyword of a data file (nothing, a comment alone, bytes of no
// format) is refused and leaves an empty document, whatever the file is named.
TEST_F(data_file, a_file_without_a_keyword_is_refused) {
  std::string noise;
  std::mt19937 bytes(8);
  for (int i = 0; i < 70000; ++i)
    noise += static_cast<char>(bytes() % 256);
  const std::string rows[] = {"", "# Fixture document\n", noise, "Just some words\nand more\n"};
  for (const std::string &text : rows) {
    SCOPED_TRACE(text.substr(0, 20));
    const std::string file = (dir / "none.dq").string();
    std::ofstream(file, std::ios::binary) << text;
    res->RES_ASCII_FILENAME->write(wxFileName("/old/place/old.dq"));
    log_capture log;
    EXPECT_FALSE(try_read_dorvanix_file(file));
    EXPECT_TRUE(log.has(wxLOG_Error, "The file " + file +
                                         " holds no keyword of a Dorvanix data file.\n"
                                         "Unable to load this file.\n"))
        << log.dump();
    EXPECT_TRUE(document_empty());
    EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), "/old/place/old.dq");
  }
}

// Whole files never get the warning: the fixtures, with a byte-order mark,
// with every kind of line end, and with blank lines or blanks after the last
// line.
TEST_F(data_file, whole_files_are_not_taken_for_cut_ones) {
  const std::string text = fixture("posed.dq");
  const std::string rows[] = {
      text,
      "\xEF\xBB\xBF" + text,
      text + "\n\n   \n",
      text + "  ",
      std::regex_replace(text, std::regex("\n"), "\r\n"),
      std::regex_replace(text, std::regex("\n"), "\r"),
  };
  for (const std::string &t : rows) {
    SCOPED_TRACE(t.size());
    std::ofstream(dir / "whole.dq", std::ios::binary) << t;
    clear_static_resources();
    res->RES_LANDMARKS->value->clear();
    base_res_t::make_pending_writes_happen();
    log_capture log;
    EXPECT_TRUE(try_read_dorvanix_file((dir / "whole.dq").string())) << log.dump();
    EXPECT_FALSE(log.contains("cut short")) << log.dump();
    EXPECT_EQ(bufp->images.size(), 120u);
  }
  log_capture log;
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  EXPECT_TRUE(try_read_dorvanix_file((dir / "short.dq").string())) << log.dump();
  EXPECT_FALSE(log.contains("cut short")) << log.dump();
}

TEST_F(data_file, spine_names_reopen_as_spine_landmarks_and_closing_keeps_the_fiducials) {
  const fs::path file =
      variant("LANDMARK 1.250000 2.500000 3.750000 Apex\n", "LANDMARK 1.250000 2.500000 3.750000 T10 Right Lamina\n"
                                                            "FIDUCIAL 0.000000 0.000000 0.000000 Fiducial Z\n"
                                                            "LANDMARK 0.500000 0.500000 0.500000 Spine Right Lower\n");
  log_capture log;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "saved and reopened" : "first read");
    clear_static_resources();
    res->RES_LANDMARKS->value->clear();
    base_res_t::make_pending_writes_happen();
    ASSERT_TRUE(try_read_dorvanix_file(file.string())) << log.dump();
    const landmarks &l = *res->RES_LANDMARKS->value;
    landmarks::const_iterator at;
    ASSERT_TRUE(l.find(2, 14, &at));
    EXPECT_EQ(at->name, "T10 Right Lamina");
    EXPECT_EQ(at->position, vertex3d(1.25, 2.5, 3.75));
    ASSERT_TRUE(l.find(2, -1, &at));
    EXPECT_EQ(at->name, "Spine Right Lower");
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const landmark_t &m) { return m.kind == LMARK_SPINE; }), 2);
    ASSERT_TRUE(try_write_dorvanix_file(file.string())) << log.dump();
  }
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  std::vector<wxString> left;
  for (const landmark_t &m : *res->RES_LANDMARKS->value)
    left.push_back(m.name);
  EXPECT_EQ(left, (std::vector<wxString>{"Fiducial Z", "Nasion"}));
}

// A data file with a second line of a landmark name, as older versions wrote
// them, keeps both landmarks: the second is read under a free name with a
// warning naming the file (a data line of a surface landmark's bare name
// bears no name of another and keeps its own), and a fiducial held from
// before takes the first line of its name. Saved and reopened, the document
// keeps every landmark and saves the same text again.
TEST_F(data_file, a_second_landmark_of_a_name_is_kept_under_a_free_name) {
  const fs::path file = variant("LANDMARK 2D 3.000000 4.000000 17.000000 Frame mark\n",
                                "LANDMARK 2D 3.000000 4.000000 17.000000 Frame mark\n"
                                "LANDMARK 7.000000 8.000000 9.000000 Apex\n"
                                "LANDMARK SURF 2 1.000000 1.000000 1.000000 0.000000 0.000000 1.000000 Ridge top\n"
                                "LANDMARK SURF 3 1.000000 1.000000 1.000000 0.000000 0.000000 1.000000 Ridge top\n"
                                "LANDMARK 2.000000 2.000000 2.000000 Ridge top\n"
                                "FIDUCIAL 0.000000 0.000000 0.000000 Nasion\n");
  const auto listed = [] {
    std::vector<std::string> out;
    for (const landmark_t &l : *res->RES_LANDMARKS->value)
      out.push_back(wxString::Format("%d %s %g", int(l.kind), landmark_list_text(l), l.position.x).utf8_string());
    return out;
  };
  res->RES_LANDMARKS->value->add(vertex3d(9, 9, 9), "Nasion", LMARK_FIDUCIAL);
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(file.string())) << log.dump();
  const std::vector<std::string> read = {"1 Nasion -1",     "0 Apex 1.25",   "3 2:Ridge top 0.5",
                                         "2 Frame mark 3",  "0 Apex 2 7",    "3 2:Ridge top 2 1",
                                         "3 3:Ridge top 1", "0 Ridge top 2", "1 Nasion 2 0"};
  EXPECT_EQ(listed(), read);
  // Named as given, without the object a surface landmark's list text puts first.
  for (const auto &[was, is] : {std::pair{"Apex", "Apex 2"}, {"Ridge top", "Ridge top 2"}, {"Nasion", "Nasion 2"}})
    EXPECT_TRUE(log.has(wxLOG_Warning, std::string("Landmark \"") + was + "\" in data file " + file.string() +
                                           " is named \"" + is + "\": another landmark bears its name."))
        << log.dump();
  EXPECT_EQ(log.entries().size(), 3u) << log.dump();

  std::string saved;
  ASSERT_NO_FATAL_FAILURE(save_empty_and_reopen(file, log, &saved));
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  EXPECT_EQ(listed(), read);
  ASSERT_TRUE(try_write_dorvanix_file(file.string())) << log.dump();
  EXPECT_EQ(slurp(file), saved);
}

// A free name given to a second line of a name is the name a later line of
// the file gives its own landmark: that landmark keeps its name, and the one
// named before it moves on to the next free name, for a data landmark as for
// a surface landmark. Saved and reopened, each name stays at its place.
TEST_F(data_file, a_later_line_keeps_its_name_from_a_second_landmark_given_it_before) {
  const fs::path file = variant("LANDMARK 1.250000 2.500000 3.750000 Apex\n",
                                "LANDMARK 1.000000 0.000000 0.000000 Apex\n"
                                "LANDMARK 2.000000 0.000000 0.000000 Apex\n"
                                "LANDMARK 3.000000 0.000000 0.000000 Apex 2\n"
                                "LANDMARK 4.000000 0.000000 0.000000 Apex 3\n"
                                "LANDMARK SURF 2 5.000000 0.000000 0.000000 0.000000 0.000000 1.000000 Ridge\n"
                                "LANDMARK SURF 2 6.000000 0.000000 0.000000 0.000000 0.000000 1.000000 Ridge\n"
                                "LANDMARK SURF 2 7.000000 0.000000 0.000000 0.000000 0.000000 1.000000 Ridge 2\n");
  const auto named_at = [] {
    std::map<std::string, double> out;
    for (const landmark_t &l : *res->RES_LANDMARKS->value)
      out[landmark_list_text(l).utf8_string()] = l.position.x;
    return out;
  };
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(file.string())) << log.dump();
  const std::map<std::string, double> want = {
      {"Apex", 1},      {"Apex 4", 2},    {"Apex 2", 3},        {"Apex 3", 4},     {"2:Ridge", 5},
      {"2:Ridge 3", 6}, {"2:Ridge 2", 7}, {"2:Ridge top", 0.5}, {"Frame mark", 3}, {"Nasion", -1}};
  EXPECT_EQ(named_at(), want);
  EXPECT_EQ(res->RES_LANDMARKS->value->size(), want.size());
  EXPECT_TRUE(log.has(wxLOG_Warning, "Landmark \"Apex\" in data file " + file.string() +
                                         " is named \"Apex 4\": another landmark bears its name."))
      << log.dump();
  std::string saved;
  ASSERT_NO_FATAL_FAILURE(save_empty_and_reopen(file, log, &saved));
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  EXPECT_EQ(named_at(), want);
  ASSERT_TRUE(try_write_dorvanix_file(file.string())) << log.dump();
  EXPECT_EQ(slurp(file), saved);
}

TEST_F(data_file, a_line_out_of_range_is_skipped_and_the_rest_loaded) {
  const std::string bad = "LANDMARK SURF 250 1 2 3 0 0 1 Far\nCURVE -1 0 Lost\nVOLUME 2 300 1 2 3 4 1 5 6 7\n";
  const std::string good = "LANDMARK 7 8 9 After\nCURVE 3 1 Kept\nVOLUME 2 99 1 2 3 4 1 5 6 7\n";
  std::string text = fixture("posed.dq");
  text += bad + good; // after the fixture's own VOLUME rows
  std::ofstream(dir / "variant.dq", std::ios::binary) << text;
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file((dir / "variant.dq").string())) << log.dump();
  for (const char *m : {"Ignoring objects outside 0 to 199 in LANDMARK SURF line: LANDMARK SURF 250 1 2 3 0 0 1 Far",
                        "Ignoring objects outside 0 to 199 in CURVE line: CURVE -1 0 Lost",
                        "Ignoring data levels outside 0 to 255 in VOLUME line: VOLUME 2 300 1 2 3 4 1 5 6 7"})
    EXPECT_TRUE(log.has(wxLOG_Warning, m)) << log.dump();
  EXPECT_FALSE(log.contains("Failed when reading")) << log.dump();
  EXPECT_EQ(bufp->images.size(), 120u);
  EXPECT_EQ(res->RES_LANDMARKS->value->size(), 5u);
  EXPECT_EQ(res->RES_LANDMARKS->value->back().name, "After");
  ASSERT_EQ(res->RES_CURVE->value->size(), 2u);
  EXPECT_EQ(res->RES_CURVE->value->back().name, "Kept");
  EXPECT_EQ(res->RES_VOLUME->value[2].level, 99);
  EXPECT_EQ(res->RES_OBJECT->value[3].sets.size(), 3u);
}

TEST_F(data_file, refused_headers_leave_an_empty_document_and_the_old_name) {
  struct refusal {
    const char *from, *to, *message;
  } cases[] = {
      {"RES_BUF_RF false", "RES_BUF_RF true", "Kelmorant can't load RF data, try Dorvanix instead.\n"},
      {"RES_BUF_WIDTH 16", "RES_BUF_WIDTH x", "Failed when reading RES_BUF_WIDTH x"},
      {"RES_BUF_HEIGHT 12\n", "", "File specifies image data, but either buf_width or buf_height is missing.\n"},
      {"IM 5000 ", "IM x ", "Problem reading timestamp in image IM line"},
      {"RES_BIN_IM_FILENAME posed.dxi", "RES_BIN_IM_FILENAME missing.dxi", "Error opening data file for reading in.\n"},
      {"RES_BIN_IM_FILENAME posed.dxi", "RES_BIN_IM_FILENAME .", "Error opening data file for reading in.\n"},
  };
  for (const refusal &c : cases) {
    SCOPED_TRACE(c.to);
    res->RES_ASCII_FILENAME->write(wxFileName("/old/place/old.dq"));
    const fs::path file = variant(c.from, c.to);
    log_capture log;
    EXPECT_FALSE(try_read_dorvanix_file(file.string()));
    EXPECT_TRUE(log.has(wxLOG_Error, c.message)) << log.dump();
    EXPECT_TRUE(document_empty());
    EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), "/old/place/old.dq");
    EXPECT_EQ(res->RES_BUF_FRAMES->value, 0);
  }
}

TEST_F(data_file, header_without_positions_reads_timestamps_only) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(variant("RES_POS_REC true\n", "").string())) << log.dump();
  EXPECT_FALSE(res->RES_POS_REC->value);
  EXPECT_EQ(bufp->images.size(), 120u);
  EXPECT_EQ(bufp->timestamps.size(), 120u);
  EXPECT_TRUE(bufp->positions.empty());
  ASSERT_TRUE(try_write_dorvanix_file((dir / "variant.dq").string())) << log.dump();
  const std::string text = slurp(dir / "variant.dq");
  EXPECT_NE(text.find("RES_POS_REC false\n"), std::string::npos);
  EXPECT_NE(text.find("\nIM 5000\nIM 6000\n"), std::string::npos);
}

TEST_F(data_file, empty_document_of_zero_sized_frames_opens) {
  std::ofstream(dir / "empty.dxi", std::ios::binary) << "";
  std::ofstream(dir / "empty.dq", std::ios::binary)
      << "RES_BUF_FRAMES 0\nRES_BUF_WIDTH 0\nRES_BUF_HEIGHT 0\nRES_POS_REC true\nRES_END_HEADER\n"
         "RES_BIN_IM_FILENAME empty.dxi\n";
  log_capture log;
  EXPECT_TRUE(try_read_dorvanix_file((dir / "empty.dq").string())) << log.dump();
  EXPECT_TRUE(bufp->images.empty());
}

TEST_F(data_file, missing_file_changes_nothing) {
  log_capture log;
  EXPECT_FALSE(try_read_dorvanix_file((dir / "none.dq").string()));
  EXPECT_TRUE(log.has(wxLOG_Error, "Error opening file for reading in.\n"));
}

// A frames file that ends early (a copy broken off, at a frame's end or inside
// one) keeps every frame it holds, with or without positions, and says that the
// file ends early; the frame lines beyond are trimmed.
TEST_F(data_file, a_short_frames_file_keeps_every_frame_it_holds) {
  const long frame_bytes = 16 * 12;
  struct row {
    bool positions;
    long bytes; // of the frames file
    long frames;
  } rows[] = {{true, 100 * frame_bytes, 100}, {false, 100 * frame_bytes, 100}, {true, 57 * frame_bytes + 96, 57}};
  for (const row &r : rows) {
    SCOPED_TRACE(std::to_string(r.bytes) + (r.positions ? " with positions" : ""));
    std::string text = fixture("short.dq");
    if (!r.positions) text.replace(text.find("RES_POS_REC true"), 16, "RES_POS_REC false");
    std::ofstream(dir / "short.dq", std::ios::binary) << text;
    fs::copy_file(dir / "posed.dxi", dir / "short.dxi", fs::copy_options::overwrite_existing);
    fs::resize_file(dir / "short.dxi", static_cast<uintmax_t>(r.bytes));
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    log_capture log;
    ASSERT_TRUE(try_read_dorvanix_file((dir / "short.dq").string())) << log.dump();
    EXPECT_TRUE(log.has(wxLOG_Warning, "The frames file " + (dir / "short.dxi").string() + " ends early: it holds " +
                                           std::to_string(r.frames) +
                                           " of the 120 frames of 16 x 12 pixels.\nThe frames it holds were loaded."))
        << log.dump();
    EXPECT_FALSE(log.contains("Only sufficient memory")) << log.dump();
    EXPECT_EQ(log.has(wxLOG_Warning, "There are more frame details in the .dq file than loaded image data.\n"
                                     "Discarding details for frames " +
                                         std::to_string(r.frames) + " to 120."),
              r.positions)
        << log.dump();
    EXPECT_EQ(res->RES_BUF_FRAMES->value, r.frames);
    ASSERT_EQ(bufp->images.size(), static_cast<size_t>(r.frames));
    EXPECT_EQ(bufp->timestamps.size(), static_cast<size_t>(r.frames));
    EXPECT_EQ(bufp->positions.size(), r.positions ? static_cast<size_t>(r.frames) : 0u);
    EXPECT_EQ(bufp->images[r.frames - 1].ptr->pixels[5],
              static_cast<unsigned char>(slurp(dir / "posed.dxi")[(r.frames - 1) * frame_bytes + 5]));
  }
}

TEST_F(data_file, raw_frames_beyond_memory_are_not_read) {
  frames_memory_bytes = [] { return 100LL * 16 * 12 + 10; };
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Warning, "Only sufficient memory to load 95 frames of data with size 16 x 12.\nIgnored a "
                                     "further 25 frames.\n"))
      << log.dump();
  EXPECT_EQ(bufp->images.size(), 95u);
  EXPECT_EQ(bufp->timestamps.size(), 95u);
}

TEST_F(data_file, broken_off_save_leaves_the_old_files) {
  ASSERT_TRUE(try_read_dorvanix_file((dir / "posed.dq").string()));
  // The document changes, and its frames must be written again.
  res->RES_OBJECT->value[0].name = "Renamed";
  res->RES_BIN_IM_FILENAME->write(res->RES_BIN_IM_FILENAME->value);

  frames_write_fault = [](long frame) { return frame == 60; };
  log_capture log;
  EXPECT_FALSE(try_write_dorvanix_file((dir / "posed.dq").string()));
  // Stopped by the program, not the system: the frames file is named, no reason given.
  EXPECT_TRUE(
      log.has(wxLOG_Error, "Failed to write binary data to binary file " + (dir / "posed.dxi").string() + ".\n"))
      << log.dump();
  EXPECT_TRUE(log.has(wxLOG_Error, "Error writing data file " + (dir / "posed.dq").string() + ".\n")) << log.dump();
  frames_write_fault = nullptr;

  EXPECT_EQ(slurp(dir / "posed.dq"), fixture("posed.dq"));
  EXPECT_EQ(slurp(dir / "posed.dxi"), fixture("posed.dxi"));
  EXPECT_EQ(entries(), 4u) << "temporary files left";
  EXPECT_TRUE(base_res_t::file_needs_save(3, nullptr));

  // The old files still open.
  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  ASSERT_TRUE(document_empty());
  EXPECT_TRUE(try_read_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  EXPECT_EQ(res->RES_OBJECT->value[0].name, "Liver");
  EXPECT_EQ(bufp->images.size(), 120u);
}

namespace {

struct step_fault {
  atomic_step step;
  const char *file; // the ending of the file that fails
  const char *message;
};
step_fault current_fault;
bool fail_current(atomic_step step, const wxString &target) {
  return step == current_fault.step && target.EndsWith(current_fault.file);
}

} // namespace

TEST_F(data_file, a_save_failing_at_any_step_keeps_the_old_pair_readable) {
  const step_fault cases[] = {
      {atomic_step::create, ".dq", "Error opening file for writing @: Input/output error.\n"},
      {atomic_step::create, ".dxi", "Error opening data file for writing out #: Input/output error.\n"},
      {atomic_step::write, ".dq", "Error writing data file @: Input/output error.\n"},
      {atomic_step::write, ".dxi", "Failed to write binary data to binary file #: Input/output error.\n"},
      {atomic_step::fsync, ".dq", "Error writing data file @: Input/output error.\n"},
      {atomic_step::fsync, ".dxi", "Failed to write binary data to binary file #: Input/output error.\n"},
      {atomic_step::close, ".dq", "Error writing data file @: Input/output error.\n"},
      {atomic_step::close, ".dxi", "Failed to write binary data to binary file #: Input/output error.\n"},
      {atomic_step::rename, ".dxi", "Error writing data file @: Input/output error.\n"}, // the first of two renames
      {atomic_step::rename, ".dq", "Error writing data file @: Input/output error.\n"},  // the old frames go back
  };
  // The messages name the data file where "@" stands, the frames file where "#" does.
  const auto named = [&](std::string text) {
    if (const size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, (dir / "posed.dq").string());
    if (const size_t at = text.find('#'); at != std::string::npos) text.replace(at, 1, (dir / "posed.dxi").string());
    return text;
  };
  for (const step_fault &c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + c.file);
    // Each round opens the pair the round before left: it still reads whole.
    open_and_change(dir / "posed.dq");
    log_capture log;
    current_fault = c;
    atomic_file_fault = fail_current;
    EXPECT_FALSE(try_write_dorvanix_file((dir / "posed.dq").string()));
    atomic_file_fault = nullptr;
    EXPECT_TRUE(log.has(wxLOG_Error, named(c.message))) << log.dump();
    EXPECT_TRUE(old_pair_in_place());
    EXPECT_EQ(entries(), 4u) << "temporary files left";
    EXPECT_TRUE(base_res_t::file_needs_save(3, nullptr));
  }
  open_and_change(dir / "posed.dq");
  EXPECT_EQ(bufp->images[3].ptr->pixels[0], 21);

  // When the folder cannot be synced the new files are in place, but the
  // document still counts as unsaved.
  log_capture log;
  atomic_file_fault = [](atomic_step step, const wxString &) { return step == atomic_step::sync_folder; };
  EXPECT_FALSE(try_write_dorvanix_file((dir / "posed.dq").string()));
  atomic_file_fault = nullptr;
  EXPECT_TRUE(log.has(wxLOG_Error, named("Error writing data file @: Input/output error.\n"))) << log.dump();
  EXPECT_NE(slurp(dir / "posed.dq").find("Renamed"), std::string::npos);
  EXPECT_TRUE(base_res_t::file_needs_save(3, nullptr));

  // Without a fault the same save replaces both and leaves nothing else.
  ASSERT_TRUE(try_write_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  EXPECT_NE(slurp(dir / "posed.dq").find("Renamed"), std::string::npos);
  EXPECT_NE(slurp(dir / "posed.dxi"), fixture("posed.dxi"));
  EXPECT_FALSE(base_res_t::file_needs_save(3, nullptr));
  EXPECT_EQ(entries(), 4u);
}

TEST_F(data_file, a_save_through_a_link_replaces_the_target_and_keeps_the_link) {
  fs::create_directories(dir / "store");
  fs::rename(dir / "posed.dq", dir / "store" / "posed.dq");
  fs::create_symlink("store/posed.dq", dir / "posed.dq");
  open_and_change(dir / "posed.dq");
  log_capture log;
  ASSERT_TRUE(try_write_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  EXPECT_TRUE(fs::is_symlink(dir / "posed.dq"));
  EXPECT_NE(slurp(dir / "store" / "posed.dq").find("Renamed"), std::string::npos);
  EXPECT_NE(slurp(dir / "posed.dxi"), fixture("posed.dxi"));
  EXPECT_EQ(entries_in(dir / "store"), 1u);

  clear_static_resources();
  base_res_t::make_pending_writes_happen();
  ASSERT_TRUE(try_read_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  EXPECT_EQ(res->RES_OBJECT->value[0].name, "Renamed");
}

TEST_F(data_file, a_save_in_a_read_only_folder_fails_cleanly) {
  open_and_change(dir / "posed.dq");
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  const fs::path file = dir / "posed.dq";
  EXPECT_TRUE(in_unprivileged_child([&] {
    log_capture log;
    const bool refused =
        !try_write_dorvanix_file(file.string()) &&
        log.has(wxLOG_Error, "Error opening file for writing " + file.string() + ": Permission denied.\n") &&
        base_res_t::file_needs_save(3, nullptr);
    if (!refused) std::fprintf(stderr, "%s\n", log.dump().c_str());
    return refused;
  }));
  EXPECT_TRUE(old_pair_in_place());
  EXPECT_EQ(entries(), 4u);
}

// A failed open leaves no undo step behind, and the steps made afterwards undo
// to the emptied document's values.
TEST_F(data_file, failed_open_leaves_no_undo_step) {
  base_res_t::enable_undo();
  std::string text = fixture("posed.dq");
  text += "VOLUME 2 99 1 2 3 4 1 5 6 7\nRESLICE 1 7 7 7\nLANDMARK 1 2 3 Late\nCONT 2 1 1 0 0 5 0 5 5\nCONT 1 2 x\n";
  std::ofstream(dir / "variant.dq", std::ios::binary) << text;
  log_capture log;
  EXPECT_FALSE(try_read_dorvanix_file((dir / "variant.dq").string()));
  EXPECT_TRUE(document_empty());
  EXPECT_TRUE(base_res_t::undo_list.empty());
  const volume_object row = res->RES_VOLUME->value[2];
  const vertex3d centre = res->RES_RESLICE->value[1].centre;

  res->RES_VOLUME->value[2].level = 200;
  res->VOLUME->write(2, -2, -2, -2);
  ASSERT_TRUE(base_res_t::parse_no_changeprocs("RESLICE 1 1 1 1", MASK_SETTINGS));
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(base_res_t::undo_list.size(), 2u);
  ASSERT_TRUE(base_res_t::undo()) << log.dump();
  EXPECT_EQ(res->RES_RESLICE->value[1].centre, centre);
  ASSERT_TRUE(base_res_t::undo()) << log.dump();
  EXPECT_EQ(res->RES_VOLUME->value[2].level, row.level);
  EXPECT_EQ(res->RES_VOLUME->value[2].colour, row.colour);
  base_res_t::disable_undo();
}

} // namespace

namespace {

std::vector<std::pair<long, long>> hook_calls;
long hook_fail_at = -1;

long fake_read(const wxString &, long frame, long index, unsigned short *p16, unsigned char *p8) {
  hook_calls.emplace_back(frame, index);
  if (frame == hook_fail_at) return 0;
  for (int k = 0; k < 4 * 3; ++k)
    p16[k] = static_cast<unsigned short>(1000 + index), p8[k] = static_cast<unsigned char>(index);
  return 4 * 3;
}

class image_frames : public data_file {
protected:
  void SetUp() override {
    data_file::SetUp();
    hook_calls.clear();
    hook_fail_at = -1;
    saved = get_image_frame_hooks();
    set_image_frame_hooks({fake_read, [] { return false; }, [] { return wxString("CT"); }});
    fs::create_directories(dir / "series");
  }
  void TearDown() override {
    set_image_frame_hooks(saved);
    data_file::TearDown();
  }
  fs::path document(const std::string &frame_list) {
    std::string text = "RES_BUF_FRAMES 3\nRES_BUF_WIDTH 4\nRES_BUF_HEIGHT 3\nRES_POS_REC true\nRES_BUF_DICOM true\n";
    if (!frame_list.empty()) text += "RES_DICOM_FRAME_LIST " + frame_list + "\n";
    text += "RES_END_HEADER\nRES_BIN_IM_FILENAME series\n";
    for (int i = 0; i < 3; ++i)
      text += "IM " + std::to_string(i) + " 0 0 " + std::to_string(0.25 * i) + " 0 0 0\n";
    std::ofstream(dir / "image.dq", std::ios::binary) << text;
    return dir / "image.dq";
  }
  image_frame_hooks saved;
};

TEST_F(image_frames, are_read_again_through_the_readers_in_frame_list_order) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(document("2 0 1").string())) << log.dump();
  EXPECT_EQ(hook_calls, (std::vector<std::pair<long, long>>{{0, 2}, {1, 0}, {2, 1}}));
  ASSERT_EQ(bufp->images.size(), 3u);
  ASSERT_NE(bufp->images[0].ptr->pixels16, nullptr);
  EXPECT_EQ(bufp->images[0].ptr->pixels16[0], 1002);
}

TEST_F(image_frames, a_short_frame_list_reads_by_position) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(document("5 4").string())) << log.dump();
  EXPECT_EQ(hook_calls, (std::vector<std::pair<long, long>>{{0, 0}, {1, 1}, {2, 2}}));
}

TEST_F(image_frames, a_frame_that_cannot_be_read_fails_the_file) {
  hook_fail_at = 1;
  log_capture log;
  EXPECT_FALSE(try_read_dorvanix_file(document("").string()));
  EXPECT_TRUE(log.has(wxLOG_Error, "Failed to read binary data from binary file.\n")) << log.dump();
  EXPECT_TRUE(document_empty());
}

TEST_F(image_frames, a_negative_frame_list_entry_is_refused) {
  log_capture log;
  EXPECT_FALSE(try_read_dorvanix_file(document("-1 2 3").string()));
  EXPECT_TRUE(log.has(wxLOG_Error, "Problem reading frame number in RES_DICOM_FRAME_LIST line")) << log.dump();
  EXPECT_TRUE(hook_calls.empty());
}

} // namespace
