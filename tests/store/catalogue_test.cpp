/*
 * Checks the complete resource catalogue: its slots, keywords, masks and starting values, the
 * files written from it, the parsing of header lines, and the release of what it owns. The fixture
 * supplies a built catalogue, reached through res. Preferences, the object hooks and the processor
 * file are read while the catalogue is being built, so a test that changes them first calls
 * destroy_catalogue and then make_catalogue. Written output is collected in memory and compared
 * with stored golden files, so a changed default or line order shows up as a text difference.
 */
#include "core/dynabuf.h"
#include "resources/data_sections.h"
#include "resources/res_catalogue.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/mstream.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

// Reads a stored expected text. A missing file is reported with EXPECT, since ASSERT cannot be
// used in a function that returns a value; the empty string returned then makes the caller's
// comparison fail as well.
std::string golden(const char *name) {
  wxString text;
  wxFFile f(wxString(KEL_TEST_DATA) + "/store/" + name, "r");
  EXPECT_TRUE(f.IsOpened()) << name;
  if (f.IsOpened()) f.ReadAll(&text);
  return text.ToStdString();
}

// The lines written with the given file and group masks.
std::string written(unsigned long file_mask, unsigned long group_mask = GROUP_ALL) {
  wxMemoryOutputStream out;
  EXPECT_TRUE(base_res_t::write_out_to_file(out, file_mask, group_mask));
  // The string gets its full size first, because CopyTo fills existing memory and does not grow
  // the string.
  std::string text(out.GetLength(), '\0');
  out.CopyTo(text.data(), text.size());
  return text;
}

// Follows the linked list of registered resources from its head. The newest resource comes first,
// which the construction numbers below rely on.
std::vector<base_res_t *> registry() {
  std::vector<base_res_t *> all;
  for (base_res_t *r = base_res_t::all_resources; r; r = r->next_resource)
    all.push_back(r);
  return all;
}

using catalogue = catalogue_fixture;

TEST_F(catalogue, holds_251_resources_one_per_slot) {
  std::vector<base_res_t *> all = registry();
  EXPECT_EQ(all.size(), 251u);
  std::set<base_res_t *> in_registry(all.begin(), all.end());
  // A set drops repeats, so a resource sitting in two slots would leave this set smaller than the
  // registry and the comparison would fail.
  std::set<base_res_t *> in_slots;
  for (int i = 0; i < resource_t::resource_count; ++i) {
    ASSERT_NE(res->slot(i), nullptr) << "slot " << i;
    in_slots.insert(res->slot(i));
  }
  EXPECT_EQ(in_slots, in_registry); // every slot filled once, with every resource
  // Indexes just outside either end give nullptr instead of reading past the slots.
  EXPECT_EQ(res->slot(251), nullptr);
  EXPECT_EQ(res->slot(-1), nullptr);
  // A few slots by their fixed positions.
  EXPECT_EQ(res->slot(0), res->COMMENT);
  EXPECT_EQ(res->slot(9), res->RES_VERSION);
  EXPECT_EQ(res->slot(248), res->RES_CALIPERS);
  EXPECT_EQ(res->slot(202), res->RES_THICKNESS);
  EXPECT_EQ(res->slot(249), res->RES_FRAME_FILE);
  EXPECT_EQ(res->slot(250), res->RES_FRAME_PIXELS);
}

TEST_F(catalogue, finds_every_resource_by_its_keyword) {
  EXPECT_EQ(base_res_t::find_named_resource("#"), res->COMMENT);
  EXPECT_EQ(base_res_t::find_named_resource("CONT"), res->CONT);
  EXPECT_EQ(base_res_t::find_named_resource("CURRENT_OBJECT"), res->CURRENT_OBJECT);
  EXPECT_EQ(base_res_t::find_named_resource("FIND_LOCATION_X"), res->FIND_LOCATION_X);
  // Lookup is case sensitive: CONT exists, cont does not.
  EXPECT_EQ(base_res_t::find_named_resource("cont"), nullptr);
  // Keywords are unique: each names its own resource. Fourteen have no prefix.
  int unprefixed = 0;
  for (base_res_t *r : registry()) {
    // If two resources shared a keyword, the lookup could return only one of them, and the check
    // would fail for the other.
    EXPECT_EQ(base_res_t::find_named_resource(wxString(r->name)), r) << wxString(r->name);
    if (!wxString(r->name).StartsWith("RES_")) ++unprefixed;
  }
  EXPECT_EQ(unprefixed, 14);
}

TEST_F(catalogue, the_20_flags_are_undoable_and_nothing_else_is) {
  int flags = 0;
  for (base_res_t *r : registry()) {
    // The class decides what counts as a flag here, not the keyword or a mask.
    auto *f = dynamic_cast<flag_res_t *>(r);
    if (f) {
      ++flags;
      EXPECT_TRUE(f->undoable) << wxString(r->name);
      // Building the catalogue must not itself count as writing a flag.
      EXPECT_EQ(f->write_count, 0);
    } else {
      EXPECT_FALSE(r->undoable) << wxString(r->name);
    }
  }
  EXPECT_EQ(flags, 20);
}

// Turns a class test into a plain function, so that a table row can store it as a pointer. A
// dynamic_cast also accepts classes derived from T.
template <class T> bool is_kind(base_res_t *r) { return dynamic_cast<T *>(r) != nullptr; }

// One catalogue row as the tables give it. start: the starting value as
// get_value_as_string shows it, or nullptr for kinds without a value text.
struct row {
  // Position in the order of construction, counting from 1. It is independent of the slot:
  // RES_DICOM_FRAME_LIST is built second but sits in slot 8.
  int number;
  // Index for res->slot, counting from 0.
  int slot;
  const char *keyword;
  bool (*kind)(base_res_t *);
  // The expected file_mask, a sum of file bits: 10 is 8 + 2, so such a resource belongs to two
  // kinds of file. With 0 it belongs to none.
  unsigned long file;
  // The expected group_mask, written with g() so that the table shows group numbers.
  unsigned long groups;
  const char *start;
};

// The mask bit of one group. For example g(6) | g(9) is 64 + 512 = 576.
constexpr unsigned long g(int bit) { return 1ul << bit; }

// Rows from every block, every file mask and every kind, with the entries that
// break a block's pattern (the two-group windows, the zooms in settings files
// only, the run-time RES_ZSCALE among the data resources).
const row sample_rows[] = {
    {1, 1, "RES_END_HEADER", is_kind<flag_res_t>, 1, g(12), nullptr},
    {2, 8, "RES_DICOM_FRAME_LIST", is_kind<genflag_res_t<frame_list_t *>>, 1, g(6), nullptr},
    {5, 3, "RES_POS_REC", is_kind<bool_res_t>, 1, g(5), "true"},
    {9, 0, "#", is_kind<genflag_res_t<comment_list_t *>>, 1, g(4), nullptr},
    {12, 24, "SURFACE", is_kind<flag_res_t>, 0, g(12), nullptr},
    {13, 26, "VOLUME", is_kind<flag_res_t>, 26, g(11), nullptr},
    {14, 94, "RESLICE", is_kind<flag_res_t>, 10, g(9), nullptr},
    {19, 10, "RES_BIN_IM_FILENAME", is_kind<genflag_res_t<wxString>>, 2, g(0), nullptr},
    {20, 228, "RES_THICKNESS_OUTLIER_REJECT", is_kind<long_res_t>, 10, g(8), "75"},
    {22, 225, "RES_THICKNESS_SMOOTH", is_kind<long_res_t>, 14, g(8), "0"},
    {31, 222, "RES_THICKNESS_C", is_kind<double_res_t>, 10, g(7), "10000000000.000000"},
    {40, 204, "RES_THICKNESS_LINE", is_kind<double_res_t>, 14, g(7), "1.800000"},
    {64, 42, "RES_SURFACE_COMPOUND_TYPE", is_kind<long_res_t>, 14, g(3), "-1"},
    {72, 119, "RES_VOLUME_LANDMARK", is_kind<wxString_res_t>, 10, g(11), "??"},
    {95, 180, "RES_LIGHTING_UP_DOWN", is_kind<double_res_t>, 14, g(10), "-0.500000"},
    {102, 192, "RES_BACKGROUND", is_kind<wxString_res_t>, 14, g(10), "#808080"},
    {105, 64, "RES_CORNER_ZOOM", is_kind<double_res_t>, 8, g(9), "1.000000"},
    {121, 32, "RES_BUF_CURRENT_FRAME", is_kind<long_res_t>, 10, g(9), "0"},
    {128, 84, "RES_DICOM_FILTER_Z", is_kind<long_res_t>, 10, g(6) | g(9), "0"},
    {131, 79, "RES_DICOM_WIN_CENTRE", is_kind<double_res_t>, 26, g(6) | g(9), "1024.000000"},
    {138, 19, "RES_YSCALE", is_kind<double_res_t>, 2, g(5), "0.010000"},
    {146, 88, "RES_ZSCALE", is_kind<double_res_t>, 0, g(12), "0.000000"},
    {148, 29, "RES_CORRECTED_POS", is_kind<bool_res_t>, 2, g(0), "false"},
    {151, 247, "RES_INVERT_BSCAN", is_kind<bool_res_t>, 2, g(4), "false"},
    {152, 9, "RES_VERSION", is_kind<wxString_res_t>, 2, g(12), "7.31"},
    {153, 194, "RES_DISPLAY_FEATURES", is_kind<long_res_t>, 4, g(12), "73100000"},
    {175, 167, "RES_UNDO_GROUPS", is_kind<long_res_t>, 4, g(12), "4046"},
    {176, 166, "RES_UNDO_ENABLED", is_kind<bool_res_t>, 4, g(12), "true"},
    {177, 127, "RES_MATERIAL_COLOUR", is_kind<wxString_res_t>, 32, g(12), "#808080"},
    {180, 128, "RES_MATERIAL_ROUGHNESS", is_kind<double_res_t>, 32, g(12), "0.400000"},
    {183, 34, "RES_ASCII_FILENAME", is_kind<gen_res_t<wxFileName>>, 0, g(12), nullptr},
    {184, 131, "RES_FILENAME_STUB", is_kind<wxString_res_t>, 0, g(12), "dorvanix_data"},
    {192, 74, "RES_TOOL", is_kind<gen_res_t<tool_selection_t>>, 0, g(12), nullptr},
    {196, 142, "CURRENT_OBJECT", is_kind<long_res_t>, 0, g(12), "0"},
    {209, 98, "RES_CPU_GRAPHICS_POWER", is_kind<long_res_t>, 0, g(12), nullptr},
    {210, 148, "FINDING_LOCATION", is_kind<flag_res_t>, 0, g(12), nullptr},
    {213, 89, "RES_ALERT_STRING", is_kind<wxString_res_t>, 0, g(12), " "},
    {215, 134, "RES_SCRIPT_FILENAME", is_kind<genflag_res_t<wxFileName>>, 0, g(12), nullptr},
    {217, 136, "RES_SCRIPT_WRITE_MESSAGE", is_kind<wxString_res_t>, 0, g(12), "INITIAL_STATE"},
    {225, 122, "RES_VOLUME_SURFACE", is_kind<long_res_t>, 0, g(12), "-1"},
    {230, 214, "RES_THICKNESS_DE_FROM_AC", is_kind<bool_res_t>, 0, g(12), "true"},
    {238, 31, "RES_CORRELATION", is_kind<genflag_res_t<image_correlation *>>, 0, g(12), nullptr},
    {239, 95, "RES_PANORAMA", is_kind<gen_res_t<panorama_internals *>>, 0, g(12), nullptr},
    {246, 93, "RES_RESLICE", is_kind<gen_res_t<reslice_info *>>, 0, g(12), nullptr},
    {248, 248, "RES_CALIPERS", is_kind<genflag_res_t<calipers_t>>, 0, g(12), nullptr},
    {249, 202, "RES_THICKNESS", is_kind<genflag_res_t<thickness *>>, 0, g(12), nullptr},
    {250, 249, "RES_FRAME_FILE", is_kind<genflag_res_t<frame_file_list_t *>>, 2, g(0), nullptr},
    {251, 250, "RES_FRAME_PIXELS", is_kind<genflag_res_t<long>>, 2, g(0), nullptr},
};

TEST_F(catalogue, sampled_rows_match_their_tables) {
  const std::vector<base_res_t *> all = registry(); // newest first
  for (const row &e : sample_rows) {
    // Adds the keyword to each failure message, as the checks below do not name the row
    // themselves.
    SCOPED_TRACE(e.keyword);
    base_res_t *r = base_res_t::find_named_resource(e.keyword);
    // A missing resource ends the whole test here, because the lines below would use the null
    // pointer.
    ASSERT_NE(r, nullptr);
    const auto at = std::find(all.begin(), all.end(), r);
    ASSERT_NE(at, all.end());
    // The list runs from newest to oldest, so the distance to its end is the construction number:
    // the last entry gives 1 and the first of 251 gives 251.
    EXPECT_EQ(all.end() - at, e.number); // construction number, 1 first
    EXPECT_EQ(res->slot(e.slot), r);
    EXPECT_TRUE(e.kind(r));
    EXPECT_EQ(r->file_mask, e.file);
    EXPECT_EQ(r->group_mask, e.groups);
    // Kinds without a value text are left out of this comparison; their contents are checked in
    // other tests where they matter.
    if (e.start) {
      EXPECT_EQ(r->get_value_as_string().ToStdString(), e.start);
    }
  }
}

// Every resource is in one group, but for the four image-window and filter
// resources in groups 6 and 9; the file masks are the nine the catalogue uses.
TEST_F(catalogue, group_and_file_masks_take_only_the_listed_values) {
  const std::set<unsigned long> file_masks = {0, 1, 2, 4, 8, 10, 14, 26, 32};
  std::set<std::string> two_groups;
  for (base_res_t *r : registry()) {
    const wxString keyword(r->name);
    EXPECT_EQ(file_masks.count(r->file_mask), 1u) << keyword << " " << r->file_mask;
    // g(13) is 8192, so anything below it uses only the bits of groups 0 to 12.
    EXPECT_LT(r->group_mask, g(13)) << keyword;
    // Counting the set bits also catches a mask of 0, which would put a resource in no group: it
    // ends in the else branch and fails there.
    const int bits = std::popcount(r->group_mask);
    if (bits == 2) {
      EXPECT_EQ(r->group_mask, g(6) | g(9)) << keyword;
      two_groups.insert(keyword.ToStdString());
    } else {
      EXPECT_EQ(bits, 1) << keyword;
    }
  }
  // Comparing the full set of names catches a missing resource as well as an extra one; the set
  // sorts them, so registry order plays no part.
  EXPECT_EQ(two_groups, (std::set<std::string>{"RES_DICOM_FILTER", "RES_DICOM_FILTER_Z", "RES_DICOM_WIN_CENTRE",
                                               "RES_DICOM_WIN_WIDTH"}));
}

TEST_F(catalogue, new_document_header_and_body) {
  EXPECT_EQ(written(MASK_DATA_HEADER), golden("new_document_header.txt"));
  const std::string body = written(MASK_DATA_BODY);
  EXPECT_EQ(body, golden("new_document_body.txt"));
  // Searching backwards from position 0 can only match at the very start, so this demands that the
  // version is the first line of the body.
  EXPECT_EQ(body.rfind("RES_VERSION 7.31\n", 0), 0u);
}

TEST_F(catalogue, material_and_settings_files_from_defaults) {
  // The settings are written through the user's group selection. Its default, 65535, covers bits 0
  // to 15 and so all groups in use, which gives the same text as writing with GROUP_ALL.
  EXPECT_EQ(written(MASK_MATERIAL_FILE), golden("default_material.txt"));
  EXPECT_EQ(written(MASK_SETTINGS, (unsigned long)res->RES_SETTINGS_MASK->read(nullptr)),
            golden("default_settings.txt"));
}

TEST_F(catalogue, fresh_ini_gets_every_preference_default) {
  const std::string ini = ini_text().ToStdString();
  EXPECT_EQ(ini, golden("fresh_preferences.ini"));
  // These lines are part of the golden text already; checking them singly names the wrong default
  // directly when one changes.
  for (const char *line : {"RES_UNDO_GROUPS=4046\n", "RES_UNDO_MAX_MEMORY=1024\n", "RES_SETTINGS_MASK=65535\n",
                           "RES_DISPLAY_FEATURES=73100000\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line;
}

TEST_F(catalogue, preferences_come_from_the_ini_on_the_next_start) {
  // The entries must be in place before the catalogue is built, since each preference takes its
  // starting value from the configuration at that time.
  destroy_catalogue();
  file_config->Write("RES_UNDO_GROUPS", 12L);
  file_config->Write("RES_THICKNESS_LINE", 2.5);
  make_catalogue();
  EXPECT_EQ(res->RES_UNDO_GROUPS->read(nullptr), 12);
  EXPECT_DOUBLE_EQ(res->RES_THICKNESS_LINE->read(nullptr), 2.5);
  // A preference from the configuration replaces the current and the kept value but not
  // default_value, so restoring the defaults still leads back to 1.8 and not to 2.5.
  EXPECT_DOUBLE_EQ(res->RES_THICKNESS_LINE->default_value, 1.8); // the settings default stays
  EXPECT_DOUBLE_EQ(res->RES_THICKNESS_LINE->kept_value, 2.5);
}

TEST_F(catalogue, run_time_resources_have_no_line_in_any_file) {
  log_capture log;
  // The resource has file mask 0, so no kind of file may set it. The line is skipped with a debug
  // message but still returns true, so an unexpected line does not make reading the file fail.
  EXPECT_TRUE(base_res_t::parse_no_changeprocs("CURRENT_OBJECT 4", MASK_SETTINGS));
  EXPECT_TRUE(base_res_t::parse_no_changeprocs("CURRENT_OBJECT 4", MASK_DATA_BODY));
  EXPECT_FALSE(res->CURRENT_OBJECT->queued);
  EXPECT_TRUE(log.has(wxLOG_Debug, "parse_no_changeprocs: Unexpected input in this sort of file: CURRENT_OBJECT 4"))
      << log.dump();
  // A script parameter command reaches every resource.
  EXPECT_TRUE(base_res_t::parse_no_changeprocs("CURRENT_OBJECT 4", MASK_ALL_FILES));
  // Parsing only queued the value; it becomes readable as 4 once the batch is applied.
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(res->CURRENT_OBJECT->read(nullptr), 4);
}

TEST_F(catalogue, restoring_defaults_brings_back_every_setting) {
  // The six changes are gathered into one batch, and so are the restored values further down.
  base_res_t::set_postpone_writes(true);
  res->RES_THICKNESS_LINE->write(3.0);    // settings and preference
  res->RES_VOLUME_QUALITY->write(9);      // settings and preference
  res->RES_OUTLINE_ZOOM->write(2.0);      // settings file only
  res->RES_DICOM_WIN_WIDTH->write(400.0); // settings and volume file
  res->RES_BUF_FRAMES->write(12);         // header only: no default
  res->RES_UNDO_GROUPS->write(1);         // preference only: no default
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();

  base_res_t::set_postpone_writes(true);
  base_res_t::restore_default_values();
  // This has to be checked while writes are still postponed, because the queue mark is cleared
  // when the batch is applied.
  EXPECT_FALSE(res->RES_SHADER->queued); // already at its default
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();
  EXPECT_DOUBLE_EQ(res->RES_THICKNESS_LINE->read(nullptr), 1.8);
  EXPECT_EQ(res->RES_VOLUME_QUALITY->read(nullptr), 5);
  EXPECT_DOUBLE_EQ(res->RES_OUTLINE_ZOOM->read(nullptr), 1.0);
  EXPECT_DOUBLE_EQ(res->RES_DICOM_WIN_WIDTH->read(nullptr), 2048.0);
  // Resources outside the settings files keep what was written: the 12 here and the 1 below
  // survive the restore.
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 12);
  EXPECT_EQ(res->RES_UNDO_GROUPS->read(nullptr), 1);
  // Beyond the single values above, the whole settings text has to be back to its defaults.
  EXPECT_EQ(written(MASK_SETTINGS), golden("default_settings.txt"));
}

// Checks the starting contents of the compound resources, most of which have no text form for the
// sampled rows to compare.
TEST_F(catalogue, document_objects_start_as_described) {
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  ASSERT_NE(objects, nullptr);
  for (int i = 0; i < res_object_count; ++i) {
    EXPECT_TRUE(objects[i].sets.empty());
    EXPECT_EQ(objects[i].volume, 0.0);
    EXPECT_TRUE(objects[i].name.empty());
    EXPECT_FALSE(objects[i].colour.IsOk());
    EXPECT_EQ(objects[i].opacity, 1.0);
    EXPECT_EQ(objects[i].roughness, 0.4);
    EXPECT_EQ(objects[i].metallic, 0.0);
    EXPECT_EQ(objects[i].anisotropy, 0.0);
    EXPECT_TRUE(objects[i].solid);
    // The surfaces form an array parallel to the objects, one pointer for each, and start out as
    // null.
    EXPECT_EQ(res->RES_SURFACE->read(nullptr)[i], nullptr);
  }
  const volume_object *rows = res->RES_VOLUME->read(nullptr);
  for (int i = 0; i < res_volume_rows; ++i) {
    EXPECT_FALSE(rows[i].enabled);
    EXPECT_EQ(rows[i].colour, colour_t(0, 0, 0, 255));
    EXPECT_EQ(rows[i].opacity, 0);
    EXPECT_EQ(rows[i].roughness, 100);
    EXPECT_EQ(rows[i].metallic + rows[i].anisotropy + rows[i].level, 0);
  }
  const reslice_info *planes = res->RES_RESLICE->read(nullptr);
  for (int k = 0; k < res_reslice_planes; ++k) {
    // Each plane carries its own index, so the planes are alike in their starting geometry but not
    // in their id.
    EXPECT_EQ(planes[k].id, k);
    EXPECT_EQ(planes[k].normal, vertex3d(0, 0, 1));
    EXPECT_EQ(planes[k].up, vertex3d(0, 1, 0));
    EXPECT_EQ(planes[k].width, 512);
    EXPECT_EQ(planes[k].height, 512);
    EXPECT_TRUE(planes[k].linear);
    EXPECT_FALSE(planes[k].invert_crop);
    EXPECT_EQ(planes[k].surface, -1);
    EXPECT_FALSE(planes[k].located);
    // No image builder exists at first; whoever sets one hands its release to the catalogue, as
    // the test of the other layers' objects shows.
    EXPECT_EQ(planes[k].engine, nullptr);
  }
  EXPECT_TRUE(res->RES_LANDMARKS->read(nullptr)->empty());
  EXPECT_TRUE(res->RES_CURVE->read(nullptr)->empty());
  EXPECT_TRUE(res->COMMENT->read(nullptr)->empty());
  EXPECT_TRUE(res->RES_DICOM_FRAME_LIST->read(nullptr)->empty());
  const calipers_t c = res->RES_CALIPERS->read(nullptr);
  EXPECT_EQ(c.first, vertex2d());
  EXPECT_EQ(c.second, vertex2d());
  EXPECT_FALSE(c.first_set || c.second_set);
  EXPECT_EQ(c.view, 0);
  EXPECT_EQ(res->RES_TOOL->read(nullptr), tool_selection_t(0));
  EXPECT_EQ(res->RES_ALERT_COLOUR->read(nullptr), alert_t(0));
  EXPECT_TRUE(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath().empty());
  EXPECT_EQ(res->RES_CORRELATION->read(nullptr), nullptr);
  EXPECT_EQ(res->RES_PANORAMA->read(nullptr), nullptr);
  EXPECT_EQ(res->RES_ALERT_STRING->read(nullptr), " ");
  EXPECT_EQ(res->RES_VERSION->read(nullptr), "7.31");
}

// Counts of the objects that other layers make and release.
struct object_counts {
  int made = 0, freed = 0;
};
// These live at namespace scope because a reference used as a template argument must name an
// object with static storage. They keep their values between tests, so the test resets them first.
object_counts thickness_n, model_n, mesh_n, surface_n;
std::vector<int> freed_engines;

// Stand-ins for the other layers' objects: plain heap blocks.
template <class T, object_counts &n> T *make_fake() {
  ++n.made;
  // The block is never used as a T. It only needs a distinct address, so the class itself does not
  // have to be constructed or even fully known.
  return reinterpret_cast<T *>(new char[8]);
}
template <class T, object_counts &n> void free_fake(T *p) {
  ++n.freed;
  // The cast back to char makes the delete[] match the new char[8] that made the block.
  delete[] reinterpret_cast<char *>(p);
}
void free_engine(reslice_internals *p) {
  freed_engines.push_back(*reinterpret_cast<int *>(p));
  delete reinterpret_cast<int *>(p);
}

TEST_F(catalogue, makes_and_releases_the_objects_of_other_layers_once) {
  // The hooks must be replaced while no catalogue exists. Otherwise objects made by one set of
  // functions would be released by another.
  destroy_catalogue();
  thickness_n = model_n = mesh_n = surface_n = {};
  freed_engines.clear();
  document_objects.make_thickness = make_fake<thickness, thickness_n>;
  document_objects.free_thickness = free_fake<thickness, thickness_n>;
  document_objects.make_fit_model = make_fake<fit_model, model_n>;
  document_objects.free_fit_model = free_fake<fit_model, model_n>;
  document_objects.make_wrl_object = make_fake<wrl_object, mesh_n>;
  document_objects.free_wrl_object = free_fake<wrl_object, mesh_n>;
  document_objects.free_surface = free_fake<surface_interp, surface_n>;
  document_objects.free_reslice_internals = free_engine;
  make_catalogue();
  EXPECT_EQ(thickness_n.made, 1);
  EXPECT_EQ(model_n.made, 1);
  EXPECT_EQ(mesh_n.made, 1);
  EXPECT_NE(res->RES_THICKNESS->read(nullptr), nullptr);

  // Image builders on planes 0, 1 and 3; surfaces on objects 3 and 200.
  reslice_info *planes = res->RES_RESLICE->read(nullptr);
  // Plane 2 keeps its null engine. free_engine reads through its argument, so the catalogue must
  // pass over planes without an engine.
  for (int k : {0, 1, 3})
    planes[k].engine = reinterpret_cast<reslice_internals *>(new int(k));
  surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
  // These surfaces are put straight into the array, and from then on the catalogue has to free
  // them.
  surfaces[3] = make_fake<surface_interp, surface_n>();
  surfaces[200] = make_fake<surface_interp, surface_n>();
  contour_object &model = res->RES_OBJECT->read(nullptr)[200];
  // Gives one object some contents of its own, so that destroying the catalogue also has a filled
  // object to clean up.
  model.sets.resize(2);

  destroy_catalogue();
  // The planes are released from the highest to the lowest, and each engine exactly once.
  EXPECT_EQ(freed_engines, (std::vector<int>{3, 1, 0}));
  EXPECT_EQ(surface_n.freed, 2);
  EXPECT_EQ(thickness_n.freed, 1);
  EXPECT_EQ(model_n.freed, 1);
  EXPECT_EQ(mesh_n.freed, 1);
  EXPECT_EQ(base_res_t::all_resources, nullptr);
}

TEST_F(catalogue, cpu_power_default_comes_from_the_given_file) {
  destroy_catalogue();
  const std::string path = wxFileName::CreateTempFileName("kel_cpu").ToStdString();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the catalogue reads it.
  std::ofstream(path) << "processor\t: 0\nbogomips\t: 1299.50\n";
  resource_t::cpu_info_path = path.c_str();
  make_catalogue();
  // The default is derived from the bogomips line: 1299.50 gives 29999 here, while a file that
  // cannot be read leads to 49999 below.
  EXPECT_EQ(res->RES_CPU_GRAPHICS_POWER->read(nullptr), 29999);
  destroy_catalogue();
  std::remove(path.c_str());
  make_catalogue(); // unreadable now
  EXPECT_EQ(res->RES_CPU_GRAPHICS_POWER->read(nullptr), 49999);
}

TEST_F(catalogue, comment_lines_round_trip_in_the_header_only) {
  log_capture log;
  EXPECT_TRUE(base_res_t::parse_no_changeprocs("#   two words", MASK_DATA_HEADER));
  // The second comment line adds to the pending list and does not replace the first, although
  // neither has been applied yet.
  EXPECT_TRUE(base_res_t::parse_no_changeprocs("# second", MASK_DATA_HEADER));
  EXPECT_TRUE(base_res_t::parse_no_changeprocs("# body", MASK_DATA_BODY)); // ignored there
  EXPECT_TRUE(res->COMMENT->queued);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(*res->COMMENT->read(nullptr), (comment_list_t{"two words", "second"}));
  // The spaces after the # are dropped on reading and a single one is written back, so "#   two
  // words" returns as "# two words". Comments come ahead of all other header lines.
  EXPECT_EQ(written(MASK_DATA_HEADER), "# two words\n# second\n" + golden("new_document_header.txt"));
}

TEST_F(catalogue, frame_list_line) {
  log_capture log;
  // Numbers are read up to the first word that is not one: x ends the list, and the 9 after it is
  // dropped. The line is accepted since at least one number was found.
  EXPECT_TRUE(base_res_t::parse_no_changeprocs("RES_DICOM_FRAME_LIST 5 6 7 x 9", MASK_DATA_HEADER));
  EXPECT_EQ(*res->RES_DICOM_FRAME_LIST->read(nullptr), (frame_list_t{5, 6, 7}));
  EXPECT_FALSE(res->RES_DICOM_FRAME_LIST->queued); // changed in place, not written
  const std::string header = written(MASK_DATA_HEADER);
  // The list stands between its neighbours in the header. RES_END_HEADER, built first of all, is
  // written last.
  EXPECT_NE(header.find("RES_BUF_DICOM false\nRES_DICOM_FRAME_LIST 5 6 7\nRES_END_HEADER\n"), std::string::npos)
      << header;
  EXPECT_FALSE(base_res_t::parse_no_changeprocs("RES_DICOM_FRAME_LIST x 5", MASK_DATA_HEADER));
  EXPECT_FALSE(base_res_t::parse_no_changeprocs("RES_DICOM_FRAME_LIST", MASK_DATA_HEADER));
  EXPECT_TRUE(log.has(wxLOG_Error, "Problem reading frame number in RES_DICOM_FRAME_LIST line")) << log.dump();
  // A rejected line leaves the earlier list of three numbers as it was.
  EXPECT_EQ(res->RES_DICOM_FRAME_LIST->read(nullptr)->size(), 3u);
  // Never part of an undo record.
  res->RES_DICOM_FRAME_LIST->undo_writing = true;
  wxMemoryOutputStream out;
  // While an undo record is being written, the writer reports false and puts nothing in the
  // stream.
  EXPECT_FALSE(write_out_dicom_frame_list(out));
  EXPECT_EQ(out.GetLength(), 0);
}

// One header to parse and the outcome expected from its closing line.
struct header_case {
  std::vector<const char *> lines;
  const char *error; // nullptr: accepted
  // Expected width times height, such as 64 * 32 = 2048. It is compared only when the header is
  // accepted, so rejected cases carry 0.
  long frame_size;
  bool pos_rec;
};

// Adds a test parameter to the usual fixture, so each case starts with its own catalogue.
class end_of_header : public catalogue_fixture, public testing::WithParamInterface<header_case> {};

TEST_P(end_of_header, checks_the_frame_description) {
  const header_case &c = GetParam();
  log_capture log;
  // Postponing keeps the header lines pending, so the closing line has to judge the pending values
  // and not the applied ones.
  base_res_t::set_postpone_writes(true);
  for (const char *line : c.lines)
    ASSERT_TRUE(base_res_t::parse_no_changeprocs(line, MASK_DATA_HEADER));
  const bool ok = base_res_t::parse_no_changeprocs("RES_END_HEADER", MASK_DATA_HEADER);
  EXPECT_EQ(ok, c.error == nullptr);
  if (c.error) {
    EXPECT_TRUE(log.has(wxLOG_Error, c.error)) << log.dump();
    // A rejected header must not leave its closing flag marked as written.
    EXPECT_FALSE(res->RES_END_HEADER->written);
    base_res_t::set_postpone_writes(false);
    // The header lines before the closing one were accepted and are still queued, so they are
    // dropped here and never applied.
    base_res_t::cancel_all_pending_changes();
    return;
  }
  EXPECT_TRUE(res->RES_END_HEADER->written);
  // Still postponed at this point, so the derived frame size is found in the pending value; it is
  // read again after the batch is applied.
  EXPECT_EQ(res->RES_FRAME_SIZE->pending_value, c.frame_size);
  EXPECT_EQ(res->RES_POS_REC->pending_value, c.pos_rec);
  EXPECT_FALSE(res->RES_BUF_RF->pending_value);
  // The closing line writes these resources even when the header did not name them, so values from
  // an earlier document cannot remain. The second accepted case omits RES_POS_REC and expects
  // false.
  EXPECT_TRUE(res->RES_BUF_RF->written);
  base_res_t::set_postpone_writes(false);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(res->RES_FRAME_SIZE->read(nullptr), c.frame_size);
}

// The cases cover both accepted forms, RF data, a missing height, a missing width for foreign
// data, and sizes out of range. 4294967296 is 2 to the power 32, so the product of two of them is
// 2 to the power 64, which wraps to 0 in 64 bits; the range check therefore cannot rest on the
// product alone. The negative width covers the other end.
INSTANTIATE_TEST_SUITE_P(
    headers, end_of_header,
    testing::Values(
        header_case{
            {"RES_BUF_FRAMES 3", "RES_BUF_WIDTH 64", "RES_BUF_HEIGHT 32", "RES_POS_REC true"}, nullptr, 2048, true},
        header_case{{"RES_BUF_WIDTH 64", "RES_BUF_HEIGHT 32"}, nullptr, 2048, false}, // positions not named
        header_case{{"RES_BUF_WIDTH 64", "RES_BUF_HEIGHT 32", "RES_BUF_RF true"},
                    "Kelmorant can't load RF data, try Dorvanix instead.\n",
                    0,
                    false},
        header_case{{"RES_BUF_WIDTH 64"},
                    "File specifies image data, but either buf_width or buf_height is missing.\n",
                    0,
                    false},
        header_case{{"RES_BUF_HEIGHT 64", "RES_BUF_DICOM true"},
                    "File specifies non-Kelmorant image data, but either buf_width or buf_height is missing.\n",
                    0,
                    false},
        header_case{{"RES_BUF_WIDTH 4294967296", "RES_BUF_HEIGHT 4294967296"},
                    "File specifies an impossible image size of 4294967296 x 4294967296.\n",
                    0,
                    false},
        header_case{{"RES_BUF_WIDTH -5", "RES_BUF_HEIGHT 4"},
                    "File specifies an impossible image size of -5 x 4.\n",
                    0,
                    false}));

// Building and destroying the catalogue repeatedly leaves nothing behind
// (run under the sanitizer build to see leaks and stray accesses).
TEST_F(catalogue, builds_and_destroys_100_times) {
  for (int i = 0; i < 100; ++i) {
    destroy_catalogue();
    EXPECT_EQ(base_res_t::all_resources, nullptr);
    EXPECT_EQ(base_res_t::hash_table, nullptr);
    make_catalogue();
    ASSERT_EQ(registry().size(), 251u);
    // Each round writes a flag and a value, so the catalogue being destroyed has been used and is
    // not merely freshly built.
    res->CONT->write(1, 2, -2, -2);
    res->RES_XSCALE->write(0.02 + i);
  }
  // Only the last round's write is counted, because each new catalogue brings a new CONT that
  // starts at 0; a count surviving the rebuilds would be 100.
  EXPECT_EQ(res->CONT->write_count, 1);
}

} // namespace
