// The section lines read one at a time through the store, as a data file's body
// hands them over: one table of lines with the record each leaves behind and
// the message it gives.

#include "core/dynabuf.h"
#include "core/object_name.h"
#include "resources/object_lines.h"
#include "resources/res_catalogue.h"
#include "resources/section_text.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <functional>
#include <wx/mstream.h>

namespace {

// A fixture that stands midway through reading a data file: the header's values are already given,
// and the tests hand single body lines to parse_no_changeprocs with MASK_DATA_BODY. What a line
// leaves behind is then read from the store's resources through res, or from bufp for image lines.
class sections : public catalogue_fixture {
protected:
  void SetUp() override {
    catalogue_fixture::SetUp();
    // As in a data file whose header gave the frame count.
    base_res_t::set_postpone_writes(true);
    // These two header values are written while writes are postponed, so they are still pending
    // when a body line is parsed. Without the frame count, CONT and IM lines are refused, as
    // body_lines_need_the_frame_count_in_the_header shows.
    res->RES_BUF_FRAMES->write_no_changeprocs(20);
    res->RES_POS_REC->write_no_changeprocs(true);
  }
  void TearDown() override {
    // Postponing is switched off and the pending header values are dropped before the base
    // teardown, so that neither reaches the next document. The order matters all the more because
    // the table test calls this between its cases.
    base_res_t::set_postpone_writes(false);
    base_res_t::cancel_all_pending_changes();
    catalogue_fixture::TearDown();
  }
  // Gives the live record in the store, not a copy: a field set through it changes the document at
  // once, without a resource write.
  contour_object &object(int i) { return res->RES_OBJECT->value[i]; }
};

// Runs a section's writer into memory and returns its text. A writer that refuses fails the
// calling test, but the function still returns whatever was written. The string is sized before
// the copy, as CopyTo fills no more than the size it is given.
std::string body_of(flag_res_t *flag) {
  wxMemoryOutputStream mem;
  EXPECT_TRUE(flag->write_out_proc(mem));
  std::string s(mem.GetLength(), '\0');
  mem.CopyTo(s.data(), s.size());
  return s;
}

// One line and what reading it must give. Acceptance and message are independent: an object number
// beyond the limit gives a warning yet the line is accepted, and an IM line with too few position
// numbers logs an error and is accepted too. A null check means that only the result and the log
// are looked at.
struct section_case {
  const char *line;
  bool accepted;
  wxLogLevel level; // of the expected message; 0 for none
  const char *message;
  std::function<void(resource_t *)> check;
};

// The checks capture nothing and get the store as an argument, because this table is built before
// any fixture exists. Cases on object 2 rely on the material values that the test presets before
// each line.
const section_case cases[] = {
    {"OBJECT 2 1 255 0 0 0.500 0.400 0.000 0.000 Left femur", true, 0, nullptr,
     [](resource_t *r) {
       const contour_object &o = r->RES_OBJECT->value[2];
       EXPECT_TRUE(o.solid);
       EXPECT_EQ(o.colour, colour_t(255, 0, 0, 255));
       EXPECT_DOUBLE_EQ(o.opacity, 0.5);
       EXPECT_DOUBLE_EQ(o.roughness, 0.4);
       EXPECT_EQ(o.name, "Left femur");
     }},
    {"OBJECT 2 0 10 20 30 0.25 0.4 0.0 Left   femur", true, 0, nullptr,
     [](resource_t *r) {
       // Only two numbers stand between the opacity 0.25 and the first word, so roughness and
       // metallic are read and anisotropy keeps its preset 0.7. The run of blanks inside the name
       // comes back as one.
       const contour_object &o = r->RES_OBJECT->value[2];
       EXPECT_FALSE(o.solid);
       EXPECT_DOUBLE_EQ(o.roughness, 0.4);
       EXPECT_DOUBLE_EQ(o.metallic, 0.0);
       EXPECT_DOUBLE_EQ(o.anisotropy, 0.7); // kept
       EXPECT_EQ(o.name, "Left femur");
     }},
    {"OBJECT 2 1 0 0 0 1 1.5 x", true, 0, nullptr,
     [](resource_t *r) {
       // After the opacity 1 comes 1.5, which is not taken as a roughness but as the start of the
       // name, so no material value is read from this line.
       const contour_object &o = r->RES_OBJECT->value[2];
       EXPECT_DOUBLE_EQ(o.roughness, 0.9); // all three kept
       EXPECT_DOUBLE_EQ(o.metallic, 0.8);
       EXPECT_EQ(o.name, "1.5 x");
     }},
    {"OBJECT 7 1 300 -1 12 0.5 0.1 0.2 0.3", true, 0, nullptr,
     [](resource_t *r) {
       // Colour parts wrap to eight bits instead of being refused: 300 becomes 300 - 256 = 44 and
       // -1 becomes 255. With nothing after the material values, the object is named after its
       // number.
       const contour_object &o = r->RES_OBJECT->value[7];
       EXPECT_EQ(o.colour, colour_t(44, 255, 12, 255));
       EXPECT_DOUBLE_EQ(o.anisotropy, 0.3);
       EXPECT_EQ(o.name, "Object 7");
     }},
    {"OBJECT 200 1 1 2 3 0.5 name", true, wxLOG_Warning, "Ignoring objects greater than 199 in OBJECT line", nullptr},
    {"OBJECT -1 1 1 2 3 0.5 name", false, wxLOG_Error, "Problem reading object number in OBJECT line", nullptr},
    {"OBJECT 4 1 1 2", false, wxLOG_Error, "Problem reading colour in OBJECT line", nullptr},
    {"OBJECT 4 1 1 2 3 half", false, wxLOG_Error, "Problem reading alpha value in OBJECT line", nullptr},
    {"CONT 3 12 1 10 20 30 40 50", false, wxLOG_Error, "Problem reading vertex in CONT line",
     [](resource_t *r) { EXPECT_TRUE(r->RES_OBJECT->value[3].sets.empty()); }},
    {"CONT 3 12 1 10 20 30 40 end", true, 0, nullptr,
     [](resource_t *r) {
       // A word where an x coordinate is due ends the vertex list, so "end" leaves two whole
       // vertices. In the case before, 50 is an x without its y, which refuses the line and adds
       // no set.
       const auto &sets = r->RES_OBJECT->value[3].sets;
       ASSERT_EQ(sets.size(), 1u);
       EXPECT_EQ(sets[0].frame, 12);
       ASSERT_EQ(sets[0].contours.size(), 1u);
       EXPECT_TRUE(sets[0].contours[0].closed);
       EXPECT_EQ(sets[0].contours[0].vertices, (std::vector<vertex2d>{{10, 20}, {30, 40}}));
     }},
    {"CONT 199 40 0", true, 0, nullptr,
     [](resource_t *r) {
       // 199 is the highest object number taken. A contour without vertices still makes a set, and
       // frame 40 is accepted although the fixture's frame count is 20.
       ASSERT_EQ(r->RES_OBJECT->value[199].sets.size(), 1u);
       EXPECT_TRUE(r->RES_OBJECT->value[199].sets[0].contours[0].vertices.empty());
     }},
    {"CONT 200 1 1 1 2 3 4", true, wxLOG_Warning, "Ignoring objects greater than 199 in CONT line", nullptr},
    {"CONT 3 -4 1 1 2", false, wxLOG_Error, "Problem reading frame number in CONT line", nullptr},
    {"CONT 3 4 x", false, wxLOG_Error, "Problem reading contour closed status in CONT line", nullptr},
    {"CURVE 2 1 1 2 3 4 5 6 7 8 end", true, 0, nullptr,
     [](resource_t *r) {
       // Points are taken in whole groups of six numbers, position then normal. After 1 to 6 the
       // rest, "7 8 end", does not make another six, so all of it is the name, numbers included.
       const curve_set &c = *r->RES_CURVE->value;
       ASSERT_EQ(c.size(), 1u);
       ASSERT_EQ(c[0].points.size(), 1u);
       const surf_intersection_t &p = c[0].points[0];
       EXPECT_EQ(p.pos, vertex3d(1, 2, 3));
       EXPECT_EQ(p.normal, vertex3d(4, 5, 6));
       EXPECT_EQ(p.vertex, 0);
       EXPECT_EQ(c[0].name, "7 8 end");
       EXPECT_TRUE(c[0].closed);
       EXPECT_EQ(c[0].object, 2);
     }},
    {"CURVE 5 0 Left   iliac crest", true, 0, nullptr,
     [](resource_t *r) {
       // No group of six numbers follows the closed flag, so the curve is kept without points and
       // the rest is its name.
       const curve_set &c = *r->RES_CURVE->value;
       ASSERT_EQ(c.size(), 1u);
       EXPECT_TRUE(c[0].points.empty());
       EXPECT_EQ(c[0].name, "Left iliac crest");
     }},
    {"CURVE 2 1 1 2 3 4 5 6", false, wxLOG_Error, "Problem reading name in CURVE line", nullptr},
    {"CURVE 201 1 name", true, wxLOG_Warning, "Ignoring objects greater than 199 in CURVE line", nullptr},
    {"VOLUME 3 128 255 0 0 200", true, 0, nullptr,
     [](resource_t *r) {
       // The line stops after the opacity: the enabled flag then defaults to true, roughness to
       // 100, and metallic and anisotropy to 0.
       const volume_object &v = r->RES_VOLUME->value[3];
       EXPECT_TRUE(v.enabled);
       EXPECT_EQ(v.level, 128);
       EXPECT_EQ(v.colour, colour_t(255, 0, 0, 255));
       EXPECT_EQ(v.opacity, 200);
       EXPECT_EQ(v.roughness, 100);
       EXPECT_EQ(v.metallic, 0);
       EXPECT_EQ(v.anisotropy, 0);
       // Reading the line also leaves its object number in the flag's extents.
       EXPECT_EQ(r->VOLUME->extents[0], 3);
     }},
    {"VOLUME 4 10 1 2 3 4 0 7 8 9", true, 0, nullptr,
     [](resource_t *r) {
       // The number after the opacity 4 is the enabled flag, here 0, and the last three are the
       // material values.
       const volume_object &v = r->RES_VOLUME->value[4];
       EXPECT_FALSE(v.enabled);
       EXPECT_EQ((std::vector<int>{v.roughness, v.metallic, v.anisotropy}), (std::vector<int>{7, 8, 9}));
     }},
    {"VOLUME 10 1 2 3 4 5", true, wxLOG_Warning, "Ignoring objects greater than 9 in VOLUME line", nullptr},
    {"VOLUME -1 1 2 3 4 5", false, wxLOG_Error, "Problem reading object number in VOLUME line", nullptr},
    // A level, object or row out of range skips its line alone, naming it.
    {"VOLUME 1 256 2 3 4 5", true, wxLOG_Warning,
     "Ignoring data levels outside 0 to 255 in VOLUME line: VOLUME 1 256 2 3 4 5",
     [](resource_t *r) {
       EXPECT_NE(r->RES_VOLUME->value[1].level, 256);
       // A skipped line leaves the flag unmarked, as if the section had not been given by it.
       EXPECT_FALSE(r->VOLUME->written);
     }},
    {"VOLUME 1 -1 2 3 4 5", true, wxLOG_Warning,
     "Ignoring data levels outside 0 to 255 in VOLUME line: VOLUME 1 -1 2 3 4 5",
     [](resource_t *r) { EXPECT_NE(r->RES_VOLUME->value[1].level, -1); }},
    {"VOLUME 1 x 2 3 4 5", false, wxLOG_Error, "Problem reading object data in VOLUME line", nullptr},
    {"LANDMARK SURF 200 1 2 3 0 0 1 Tip", true, wxLOG_Warning,
     "Ignoring objects outside 0 to 199 in LANDMARK SURF line: LANDMARK SURF 200 1 2 3 0 0 1 Tip",
     [](resource_t *r) {
       EXPECT_TRUE(r->RES_LANDMARKS->value->empty());
       EXPECT_FALSE(r->LANDMARK->written);
     }},
    {"LANDMARK SURF -1 1 2 3 0 0 1 Tip", true, wxLOG_Warning,
     "Ignoring objects outside 0 to 199 in LANDMARK SURF line: LANDMARK SURF -1 1 2 3 0 0 1 Tip",
     [](resource_t *r) { EXPECT_TRUE(r->RES_LANDMARKS->value->empty()); }},
    {"LANDMARK SURF x 1 2 3 0 0 1 Tip", false, wxLOG_Error, "Problem reading object in LANDMARK SURF line", nullptr},
    {"CURVE -3 1 1 2 3 4 5 6 name", true, wxLOG_Warning,
     "Ignoring objects outside 0 to 199 in CURVE line: CURVE -3 1 1 2 3 4 5 6 name",
     [](resource_t *r) {
       // A negative object number in a CURVE line only skips that line, while in an OBJECT or
       // VOLUME line it refuses the line with an error.
       EXPECT_TRUE(r->RES_CURVE->value->empty());
       EXPECT_FALSE(r->CURVE->written);
     }},
    {"CURVE x 1 name", false, wxLOG_Error, "Problem reading object number in CURVE line", nullptr},
    {"LANDMARK 1.5 2.5 3.5", false, wxLOG_Error, "Problem reading name in LANDMARK line", nullptr},
    {"LANDMARK", false, wxLOG_Error, "Problem reading x/2D/SURF token in LANDMARK line", nullptr},
    {"LANDMARK SURF 4 1 2 3 0 0 2 Tip", true, 0, nullptr,
     [](resource_t *r) {
       // The normal is brought to unit length as it is read: 0 0 2 becomes 0 0 1.
       const landmarks &l = *r->RES_LANDMARKS->value;
       ASSERT_EQ(l.size(), 1u);
       EXPECT_EQ(l[0].kind, LMARK_SURFACE);
       EXPECT_EQ(l[0].object, 4);
       EXPECT_EQ(l[0].normal, vertex3d(0, 0, 1));
       EXPECT_EQ(l[0].name, "Tip");
     }},
    {"FIDUCIAL 1 2 x Nasion", false, wxLOG_Error, "Problem reading z coordinate in FIDUCIAL line", nullptr},
    {"RESLICE 3 1 2 3", true, wxLOG_Warning, "Ignoring un-recognised reslice number 3 in RESLICE line", nullptr},
    {"RESLICE 1 1.5 2.5 3.5", true, 0, nullptr,
     [](resource_t *r) {
       // The short form: three numbers after the reslice number are the centre alone.
       const reslice_info &p = r->RES_RESLICE->value[1];
       EXPECT_EQ(p.centre, vertex3d(1.5, 2.5, 3.5));
       EXPECT_EQ(p.normal, vertex3d(0, 0, 1)); // unchanged
     }},
    {"RESLICE 0 100000 300 0 0 2 1 2 3 0 1 0", true, 0, nullptr,
     [](resource_t *r) {
       // The long form gives width, height, normal and centre, then one more vector. The width
       // 100000 is cut to 16384, and the normal 0 0 2 is scaled to unit length.
       const reslice_info &p = r->RES_RESLICE->value[0];
       EXPECT_EQ(p.width, 16384); // clamped
       EXPECT_EQ(p.height, 300);
       EXPECT_EQ(p.normal, vertex3d(0, 0, 1));
     }},
    {"RESLICE 0 10 10 0 0 1 1 2", false, wxLOG_Error, "Problem reading centre z coordinate in RESLICE line", nullptr},
    {"IM -123", true, 0, nullptr,
     [](resource_t *) {
       // The sign of the timestamp is dropped, and a position entry is added even though the line
       // gives no position, so both lists grow together.
       ASSERT_EQ(bufp->timestamps.size(), 1u);
       EXPECT_EQ(bufp->timestamps[0], 123u);
       ASSERT_EQ(bufp->positions.size(), 1u);
     }},
    {"IM abc", false, wxLOG_Error, "Problem reading timestamp in image IM line", nullptr},
    {"IM 7 1 2 3 4", true, wxLOG_Error, "Not enough numbers reading position information in image IM line",
     [](resource_t *) {
       // The four numbers given are kept and the places after them are zero, so the entry exists
       // although the error was logged.
       ASSERT_EQ(bufp->positions.size(), 1u);
       const float *p = bufp->positions[0].get();
       EXPECT_EQ((std::vector<float>{p[0], p[3], p[4], p[5]}), (std::vector<float>{1, 4, 0, 0}));
     }},
};

TEST_F(sections, lines_read_into_their_records) {
  for (const section_case &c : cases) {
    SCOPED_TRACE(c.line);
    // Every case starts from a fresh document.
    TearDown();
    SetUp();
    // Set after the fresh setup, to values that differ from one another and from those in the
    // lines for object 2, so that a kept field can be told from one that was read.
    object(2).anisotropy = 0.7;
    object(2).roughness = 0.9;
    object(2).metallic = 0.8;
    // Started after the setup, so that it holds only the messages of this one line.
    log_capture log;
    EXPECT_EQ(base_res_t::parse_no_changeprocs(c.line, MASK_DATA_BODY), c.accepted) << log.dump();
    if (c.message)
      EXPECT_TRUE(log.has(c.level, c.message)) << log.dump();
    else
      EXPECT_FALSE(log.contains("Problem")) << log.dump();
    if (c.check) c.check(res);
  }
}

TEST_F(sections, body_lines_need_the_frame_count_in_the_header) {
  // Undoes the fixture's header: with the pending frame count dropped, the store looks like a file
  // whose header never gave one. The lines below are otherwise well formed, so the missing count
  // is the only cause of refusal.
  base_res_t::set_postpone_writes(false);
  base_res_t::cancel_all_pending_changes();
  log_capture log;
  EXPECT_FALSE(base_res_t::parse_no_changeprocs("CONT 1 2 0 1 2", MASK_DATA_BODY));
  EXPECT_TRUE(
      log.has(wxLOG_Error, "Header of data file does not contain RES_BUF_FRAMES line but body contains CONT lines"));
  EXPECT_FALSE(base_res_t::parse_no_changeprocs("IM 5", MASK_DATA_BODY));
  EXPECT_TRUE(
      log.has(wxLOG_Error, "Header of data file does not contain RES_BUF_FRAMES line but body contains IM lines.\n"));
}

TEST_F(sections, writers_give_the_line_formats) {
  // The contours come as frame 3, 3, then 1, and the landmarks are of mixed kinds, so that the
  // writers' own order shows in the text below.
  for (const char *line : {"OBJECT 0 1 1 2 3 0.5 0.4 0 0 Liver", "CONT 0 3 1 1.004 2.006 3 4", "CONT 0 3 0",
                           "CONT 0 1 0 5 6", "LANDMARK 1 2 3 L1 tip", "FIDUCIAL 4 5 6 Nasion", "LANDMARK 2D 1 2 7 Mark",
                           "CURVE 0 0 1 2 3 0 0 1 Ridge", "VOLUME 9 200 1 2 3 4 1 5 6 7"})
    ASSERT_TRUE(base_res_t::parse_no_changeprocs(line, MASK_DATA_BODY)) << line;
  // With one object in use, the OBJECT section comes down to the line of object 0, which is why
  // the lines above give their contours and curve to that object.
  base_res_t::set_max_objects(1);
  EXPECT_EQ(body_of(res->OBJECT), "OBJECT 0 1 1 2 3 0.500 0.400 0.000 0.000 Liver\n");
  // Sets in frame order, contours in line order; two decimals.
  EXPECT_EQ(body_of(res->CONT), "CONT 0 1 0 5.00 6.00\nCONT 0 3 1 1.00 2.01 3.00 4.00\nCONT 0 3 0\n");
  // One writer gives the landmarks of every kind in the order they were read, each with its own
  // keyword. FIDUCIAL's writer therefore gives nothing, or fiducials would be written twice.
  EXPECT_EQ(body_of(res->LANDMARK), "LANDMARK 1.000000 2.000000 3.000000 L1 tip\n"
                                    "FIDUCIAL 4.000000 5.000000 6.000000 Nasion\n"
                                    "LANDMARK 2D 1.000000 2.000000 7.000000 Mark\n");
  EXPECT_EQ(body_of(res->FIDUCIAL), "");
  EXPECT_EQ(body_of(res->CURVE), "CURVE 0 0 1.00000000 2.00000000 3.00000000 0.00000000 0.00000000 1.00000000 Ridge\n");
  const std::string volume = body_of(res->VOLUME);
  // Every volume object from 0 to 9 gets a line, though only number 9 was read here.
  EXPECT_EQ(std::count(volume.begin(), volume.end(), '\n'), 10);
  EXPECT_NE(volume.find("VOLUME 9 200 1 2 3 4 1 5 6 7\n"), std::string::npos);
  const std::string planes = body_of(res->RESLICE);
  // No RESLICE line was read, so these are the defaults of plane 0, in the order of the long form.
  // All three planes are written.
  EXPECT_EQ(planes.substr(0, planes.find('\n')),
            "RESLICE 0 512 512 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 0.000000 1.000000 0.000000");
  EXPECT_EQ(std::count(planes.begin(), planes.end(), '\n'), 3);
}

// A data file's reader refuses the whole file at a line it cannot read: the
// writer refuses to write such a line, naming its item, and writes the lines
// it can read back, a name it reads back otherwise included.
TEST_F(sections, writers_refuse_a_line_their_reader_refuses) {
  // The add step is a function so that it runs only after the lists are cleared and a good item
  // has been put in front.
  struct write_case {
    const char *name;
    std::function<void()> add;
    flag_res_t *flag;
    const char *refusal; // the error; null for a line written
  };
  // The curve has no points, so its name is the first thing after the closed flag. Six numbers as
  // a name would then be read as a point, leaving no name, which the reader refuses.
  auto add_curve = [](const char *name) {
    curve c;
    c.object = 3;
    c.name = name;
    res->RES_CURVE->value->push_back(c);
  };
  auto add_landmark = [](const char *name, lmark_t kind) {
    landmark_t l;
    l.position = vertex3d(1, 2, 3);
    l.normal = vertex3d(0, 0, 1);
    l.object = 3;
    l.kind = kind;
    l.name = name;
    res->RES_LANDMARKS->value->push_back(l);
  };
  const write_case cases[] = {
      {"a curve without a name", [&] { add_curve(""); }, res->CURVE,
       "Curve 2 of object 3, named \"\", cannot be written: its CURVE line could not be read back."},
      {"a curve named by six numbers alone", [&] { add_curve("1 2 3 4 5 6"); }, res->CURVE,
       "Curve 2 of object 3, named \"1 2 3 4 5 6\", cannot be written: its CURVE line could not be read back."},
      {"a curve whose name reads back with one blank", [&] { add_curve("Left  crest"); }, res->CURVE, nullptr},
      {"a landmark without a name", [&] { add_landmark("", LMARK_DATA); }, res->LANDMARK,
       "Landmark 2, named \"\", cannot be written: its line could not be read back."},
      {"a 2D landmark without a name", [&] { add_landmark(" ", LMARK_2D); }, res->LANDMARK,
       "Landmark 2, named \" \", cannot be written: its line could not be read back."},
      {"a surface landmark without a name", [&] { add_landmark("", LMARK_SURFACE); }, res->LANDMARK,
       "Landmark 2, named \"\", cannot be written: its line could not be read back."},
      {"a fiducial without a name", [&] { add_landmark("", LMARK_FIDUCIAL); }, res->LANDMARK,
       "Landmark 2, named \"\", cannot be written: its line could not be read back."},
  };
  for (const write_case &c : cases) {
    SCOPED_TRACE(c.name);
    res->RES_CURVE->value->clear();
    res->RES_LANDMARKS->value->clear();
    // A good curve and a good landmark come first, so the item under test is number 2 in the
    // messages, and a refusal comes only after a line that could be written.
    add_curve("Ridge");
    add_landmark("Apex", LMARK_DATA);
    c.add();
    log_capture log;
    wxMemoryOutputStream mem;
    EXPECT_EQ(c.flag->write_out_proc(mem), c.refusal == nullptr) << log.dump();
    if (c.refusal) {
      // A refusal leaves the stream empty: the good first item is not written either, so no part
      // of a section goes out.
      EXPECT_EQ(mem.GetLength(), 0u);
      EXPECT_TRUE(log.has(wxLOG_Error, c.refusal)) << log.dump();
    } else {
      // The writer runs a second time here, on the same lists. Two line ends mean that both the
      // good item and the one under test were written.
      const std::string body = body_of(c.flag);
      EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 2) << body;
    }
  }
}

// A name is shown in lists and fields and becomes part of file names: one far
// beyond any sensible length, or too long in bytes for a file name, is cut,
// with a warning, as it is read.
TEST_F(sections, an_object_name_longer_than_the_limit_is_cut) {
  // Two limits apply, one in letters and one in UTF-8 bytes. The letter 0xe9 takes two bytes, so
  // 124 of them make 248 bytes and pass, while 125 make 250 and lose one. The last row, over five
  // million letters, must be cut to the same 124.
  const struct {
    wxUniChar letter;
    size_t length, kept;
  } rows[] = {
      {'a', object_name_limit, object_name_limit},
      {'a', object_name_limit + 1, object_name_limit},
      {0xe9, 124, 124},
      {0xe9, 125, 124}, // two bytes in UTF-8
      {0xe9, object_name_limit, 124},
      {0xe9, 5u << 20, 124},
  };
  for (const auto &r : rows) {
    log_capture log;
    const wxString name(r.letter, r.length);
    ASSERT_TRUE(base_res_t::parse_no_changeprocs("OBJECT 2 1 1 2 3 0.5 " + name, MASK_DATA_BODY));
    EXPECT_EQ(object(2).name, name.Left(r.kept)) << r.length;
    // The warning must come exactly when something was cut, and it names the length that was kept.
    EXPECT_EQ(log.has(wxLOG_Warning, object_name_cut_warning(r.kept).utf8_string()), r.kept < r.length)
        << r.length << log.dump();
  }
}

// A name given to an object is kept in the form its OBJECT line reads back,
// so that a save, or the undo record of a later step, gives the same name
// again; the user is told when that differs from what was given in more than
// a cut.
TEST_F(sections, a_name_given_to_an_object_is_kept_as_its_line_reads_it_back) {
  // Cutting this at the limit leaves the letters and one trailing blank. The blank goes as well,
  // so the kept name is one shorter than the limit, and that still counts as a plain cut without
  // the kept-name warning.
  const wxString long_words = wxString('a', object_name_limit - 1) + " bcd";
  const struct {
    wxString given, kept;
    bool told; // the kept-name warning
  } rows[] = {
      {"Liver", "Liver", false},
      {"", "Object 2", true},
      {"   ", "Object 2", true},
      {" lead", "lead", true},
      {"trail ", "trail", true},
      {"a  b", "a b", true},
      {"tab\tx", "tab x", true},
      {"line\nbreak", "line break", true},
      {"0.5 mm 1", "0.5 mm 1", false},
      {"say \"hi\"", "say \"hi\"", false},
      {long_words, wxString('a', object_name_limit - 1), false},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.given.utf8_string());
    log_capture log;
    // The object number is needed for the fallback: a name that is empty or all blanks becomes
    // "Object 2".
    const wxString kept = kept_object_name(2, r.given);
    EXPECT_EQ(kept, r.kept);
    EXPECT_EQ(log.has(wxLOG_Warning, kept_name_warning("object", r.given, r.kept).utf8_string()), r.told) << log.dump();
    contour_object o;
    o.name = kept;
    std::string line;
    append_object_line(line, 2, o);
    // Cleared so that the last check sees only what the reader says: a name already in its kept
    // form must read back without a single message.
    log.clear();
    // The line ends in a newline, which the parser is not given, hence the one character less.
    ASSERT_TRUE(base_res_t::parse_no_changeprocs(wxString::FromUTF8(line.substr(0, line.size() - 1)), MASK_DATA_BODY));
    EXPECT_EQ(object(2).name, kept);
    EXPECT_TRUE(log.entries().empty()) << log.dump();
  }
}

// Names are matched across kinds: the fiducial line finds the landmark of the same name and
// replaces its position and its kind, so the list still holds one entry.
TEST_F(sections, same_landmark_name_moves_it) {
  ASSERT_TRUE(base_res_t::parse_no_changeprocs("LANDMARK 1 2 3 Apex", MASK_DATA_BODY));
  ASSERT_TRUE(base_res_t::parse_no_changeprocs("FIDUCIAL 4 5 6 Apex", MASK_DATA_BODY));
  const landmarks &l = *res->RES_LANDMARKS->value;
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].position, vertex3d(4, 5, 6));
  EXPECT_EQ(l[0].kind, LMARK_FIDUCIAL);
}

} // namespace
