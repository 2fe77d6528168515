// The File menu's document commands without their dialogs: the Save as plan and
// its targets, saving imported image data as it is or as raw frames, the Close
// question and the emptied document, and what Open decides from a name.

#include "core/atomic_file.h"
#include "core/dynabuf.h"
#include "resources/frames_file.h"
#include "resources/res_catalogue.h"
#include "support/dicom_document.h"
#include "support/document_fixture.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/store_fixture.h"
#include "surface/surface_interp.h"
#include "volume/data_file.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"
#include "volume/image_frame_hooks.h"
#include "volume/volume_startup.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TEST(save_as_plan, names_and_files_follow_the_data_and_the_filter) {
  struct row {
    const char *chosen;
    bool imported;
    int filter;
    const char *data, *frames_path, *frames_name;
    bool convert;
  } rows[] = {
      {"/d/scan", false, 0, "/d/scan.dq", "/d/scan.dxi", "scan.dxi", false},
      {"/d/scan.dat", false, 0, "/d/scan.dat", "/d/scan.dati", "scan.dati", false},
      {"/d/scan.DQ", false, 0, "/d/scan.DQ", "/d/scan.DQi", "scan.DQi", false},
      {"/d.x/scan", false, 0, "/d.x/scan.dq", "/d.x/scan.dxi", "scan.dxi", false},
      {"/d/scan", true, 0, "/d/scan.dq", "", "", false},
      {"/d/scan.dq", true, 1, "/d/scan.dq", "/d/scan.dxi", "scan.dxi", true},
      {"/d/scan.dat", true, 1, "/d/scan.dat", "/d/scan.dati", "scan.dati", true},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.chosen) + (r.imported ? " imported" : "") + " filter " + std::to_string(r.filter));
    const save_as_plan plan = plan_save_as(r.chosen, r.imported, r.filter);
    EXPECT_EQ(plan.data_path, r.data);
    EXPECT_EQ(plan.frames_path, r.frames_path);
    EXPECT_EQ(plan.frames_name, r.frames_name);
    EXPECT_EQ(plan.convert, r.convert);
  }
}

TEST(open_names, data_files_by_filter_or_extension_and_script_replies) {
  struct row {
    const char *path;
    int filter;
    bool data_file;
  } rows[] = {{"/d/a.dq", 7, true},   {"/d/SCAN.DQ", -1, true}, {"/d/a.png", 0, true},
              {"/d/a.png", 1, false}, {"/d/a.dqx", 7, false},   {"/d/dq", 7, false}};
  for (const row &r : rows)
    EXPECT_EQ(reads_as_data_file(r.path, r.filter), r.data_file) << r.path << " " << r.filter;
  EXPECT_EQ(open_failure_reply("/x/a.png", false), "ERROR Failed to open file. /x/a.png");
  EXPECT_EQ(open_failure_reply("/x/a.dq", true), "ERROR Failed to open dq file. /x/a.dq");
}

using file_commands = document_fixture;

TEST_F(file_commands, imported_data_saved_as_it_is_opens_again_the_same) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(write_dicom_document(dir).string())) << log.dump();
  ASSERT_EQ(bufp->images.size(), 3u);
  ASSERT_NE(bufp->images[0].ptr->pixels16, nullptr);
  const document_frames before = document_frames::capture();
  ASSERT_EQ(before.pixels16.size(), 3u);
  ASSERT_EQ(before.poses.size(), 3u);

  const save_as_plan plan = plan_save_as((dir / "scan").string(), true, 0);
  ASSERT_TRUE(can_write_targets(plan));
  ASSERT_TRUE(save_document_as(plan)) << log.dump();
  EXPECT_TRUE(fs::exists(dir / "scan.dq"));
  EXPECT_FALSE(fs::exists(dir / "scan.dxi"));
  EXPECT_NE(slurp(dir / "scan.dq").find("\nRES_BIN_IM_FILENAME ct\n"), std::string::npos);
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), (dir / "scan.dq").string());
  EXPECT_FALSE(base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, nullptr));

  close_document((dir / "d_1.dq").string(), "d_1.dxi");
  ASSERT_TRUE(try_read_dorvanix_file((dir / "scan.dq").string())) << log.dump();
  const document_frames after = document_frames::capture();
  EXPECT_EQ(after.pixels16, before.pixels16);
  EXPECT_EQ(after.poses, before.poses);
  EXPECT_EQ(after.list, before.list);
  EXPECT_TRUE(res->RES_BUF_DICOM->value);
}

TEST_F(file_commands, imported_data_converted_writes_the_windowed_frames) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(write_dicom_document(dir).string())) << log.dump();
  ASSERT_TRUE(first_frame_is_16_bit());
  // What the window in force makes of each frame, windowed apart from the document.
  std::string expected;
  for (const cip_t &im : bufp->images) {
    unsigned char *pixels8 = nullptr;
    long size = 0, stamp = -1;
    dicom_utility::window_dicom(im.ptr->pixels16, &pixels8, &size, &stamp);
    ASSERT_EQ(size, 32 * 32);
    expected.append(reinterpret_cast<char *>(pixels8), static_cast<size_t>(size));
    delete[] pixels8;
  }

  const save_as_plan plan = plan_save_as((dir / "scan").string(), true, 1);
  EXPECT_FALSE(overwrites_image_data(plan));
  ASSERT_TRUE(save_document_as(plan)) << log.dump();
  EXPECT_EQ(slurp(dir / "scan.dxi"), expected);
  EXPECT_FALSE(res->RES_BUF_DICOM->value);
  EXPECT_TRUE(res->RES_DICOM_FRAME_LIST->value->empty());
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, "scan.dxi");

  // Opened again it is raw 8-bit data with those frames.
  close_document((dir / "d_1.dq").string(), "d_1.dxi");
  ASSERT_TRUE(try_read_dorvanix_file((dir / "scan.dq").string())) << log.dump();
  ASSERT_EQ(bufp->images.size(), 3u);
  EXPECT_EQ(bufp->images[1].ptr->pixels16, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(bufp->images[1].ptr->pixels), 32 * 32),
            expected.substr(32 * 32, 32 * 32));
}

TEST_F(file_commands, a_failed_save_as_leaves_the_document_as_it_was) {
  log_capture log;
  const fs::path opened = write_dicom_document(dir);
  ASSERT_TRUE(try_read_dorvanix_file(opened.string())) << log.dump();
  const frame_list_t list = *res->RES_DICOM_FRAME_LIST->value;
  const wxString image_name = res->RES_BIN_IM_FILENAME->value;
  ASSERT_FALSE(list.empty());
  // Both ways of saving imported data, each failing as the data file is renamed.
  for (int filter : {0, 1}) {
    SCOPED_TRACE(filter);
    atomic_file_fault = [](atomic_step step, const wxString &target) {
      return step == atomic_step::rename && target.EndsWith(".dq");
    };
    EXPECT_FALSE(save_document_as(plan_save_as((dir / "scan").string(), true, filter)));
    atomic_file_fault = nullptr;
    EXPECT_TRUE(
        log.has(wxLOG_Error, "Error writing data file " + (dir / "scan.dq").string() + ": Input/output error.\n"))
        << log.dump();
    EXPECT_FALSE(fs::exists(dir / "scan.dq"));
    EXPECT_FALSE(fs::exists(dir / "scan.dxi"));
    EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), opened.string());
    EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, image_name);
    EXPECT_TRUE(res->RES_BUF_DICOM->value);
    EXPECT_EQ(*res->RES_DICOM_FRAME_LIST->value, list);
  }
}

TEST_F(file_commands, a_failed_load_of_other_data_leaves_an_empty_document) {
  res->RES_ASCII_FILENAME->write(wxFileName("/old/place/old.dq"));
  res->RES_BUF_DICOM->write(true);
  log_capture log;
  EXPECT_FALSE(read_other_file((dir / "none.png").string()));
  // The reset before the load was dropped with it.
  EXPECT_TRUE(res->RES_BUF_DICOM->value);
  EXPECT_EQ(res->RES_VERSION->value, "7.31");
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), "/old/place/old.dq");
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 0);
  EXPECT_TRUE(bufp->images.empty());
  EXPECT_FALSE(base_res_t::postpone_writes);
  EXPECT_TRUE(base_res_t::undo_list.empty());
}

TEST_F(file_commands, converting_onto_the_image_file_name_is_noticed) {
  res->RES_BIN_IM_FILENAME->write("scan.dxi");
  EXPECT_TRUE(overwrites_image_data(plan_save_as((dir / "scan").string(), true, 1)));
  EXPECT_FALSE(overwrites_image_data(plan_save_as((dir / "other").string(), true, 1)));
  EXPECT_FALSE(overwrites_image_data(plan_save_as((dir / "scan").string(), false, 0)));
}

TEST_F(file_commands, testing_the_targets_changes_no_file) {
  std::ofstream(dir / "scan.dq", std::ios::binary) << "old data file";
  std::ofstream(dir / "scan.dxi", std::ios::binary) << "old frames";
  log_capture log;
  EXPECT_TRUE(can_write_targets(plan_save_as((dir / "scan").string(), false, 0)));
  EXPECT_EQ(slurp(dir / "scan.dq"), "old data file");
  EXPECT_EQ(slurp(dir / "scan.dxi"), "old frames");
  // A missing target is not left behind as an empty file.
  EXPECT_TRUE(can_write_targets(plan_save_as((dir / "fresh").string(), false, 0)));
  EXPECT_FALSE(fs::exists(dir / "fresh.dq"));
  EXPECT_FALSE(fs::exists(dir / "fresh.dxi"));
  EXPECT_FALSE(log.contains("Error")) << log.dump();

  // Each refusal names the file and the reason.
  struct row {
    const char *what;
    fs::path chosen;
    fs::path refused;
    const char *reason;
  } refusals[] = {
      {"folder missing", dir / "none" / "scan", dir / "none" / "scan.dq", "No such file or directory"},
      {"frames target is a folder", dir / "blocked", dir / "blocked.dxi", "Is a directory"},
      {"read-only file system", "/proc/self/scan", "/proc/self/scan.dq", "No such file or directory"},
      {"data target is a FIFO (no hang)", dir / "pipe", dir / "pipe.dq", "No such device or address"},
      {"name too long for the file system", dir / std::string(260, 'n'), dir / (std::string(260, 'n') + ".dq"),
       "File name too long"},
  };
  ASSERT_EQ(::mkfifo((dir / "pipe.dq").c_str(), 0600), 0);
  fs::create_directories(dir / "blocked.dxi");
  std::ofstream(dir / "blocked.dq", std::ios::binary) << "kept";
  for (const row &r : refusals) {
    SCOPED_TRACE(r.what);
    log.clear();
    EXPECT_FALSE(can_write_targets(plan_save_as(r.chosen.string(), false, 0)));
    EXPECT_TRUE(log.has(wxLOG_Error, "Error opening file for writing " + r.refused.string() + ": " + r.reason + ".\n"))
        << log.dump();
  }
  EXPECT_EQ(slurp(dir / "blocked.dq"), "kept");
}

TEST_F(file_commands, close_question_lists_the_groups_with_changes) {
  EXPECT_EQ(unsaved_changes_question(), "");
  res->RES_BUF_FRAMES->write(3);
  base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
  EXPECT_EQ(unsaved_changes_question(), "");
  res->CONT->write(0, 0, 0, -2);
  EXPECT_EQ(unsaved_changes_question(),
            "There are unsaved changes for:\n\n - Object contour data\n\nSelect OK to ignore these changes");
  // Without frames there is no document to lose.
  base_res_t::set_loading_file(true);
  res->RES_BUF_FRAMES->write(0);
  base_res_t::set_loading_file(false);
  EXPECT_EQ(unsaved_changes_question(), "");
}

// A changed setting that outlives the document is named as kept, not as
// dropped: after Close the next document has it, and of the preferences the
// next start has it too. Changes that go are listed as before, the kept ones
// apart after them.
TEST_F(file_commands, close_question_names_the_settings_kept_for_the_next_document) {
  res->RES_BUF_FRAMES->write(3);
  base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
  res->RES_THICKNESS_RECT->write(0.127399);                                   // a setting: kept while the program runs
  res->RES_THICKNESS_DISP_MAP->write(res->RES_THICKNESS_DISP_MAP->value + 1); // also a preference
  const wxString kept = "These changed settings are not saved in the data file, but are kept for the next ";
  EXPECT_EQ(unsaved_changes_question(changes_end::document),
            kept + "document:\n\n - Thickness related parameters\n - Thickness display settings\n\n"
                   "Select OK to go on without saving them in the data file");
  EXPECT_EQ(unsaved_changes_question(changes_end::program),
            "There are unsaved changes for:\n\n - Thickness related parameters\n\n" + kept +
                "start:\n\n - Thickness display settings\n\nSelect OK to ignore the unsaved changes");
  res->CONT->write(0, 0, 0, -2);
  EXPECT_EQ(unsaved_changes_question(),
            "There are unsaved changes for:\n\n - Object contour data\n\n" + kept +
                "document:\n\n - Thickness related parameters\n - Thickness display settings\n\n"
                "Select OK to ignore the unsaved changes");

  // What the question says is what Close does: the setting stays.
  close_document(res->RES_ASCII_FILENAME->value.GetFullPath(), "next.dxi");
  EXPECT_EQ(res->RES_THICKNESS_RECT->read(nullptr), 0.127399);
}

// Thickness results mapped over a surface live only in the surface and in the
// thickness files saved from it: the question names each surface whose results
// no file holds, beside the groups, and how to keep them. Each case has the
// surfaces' results in another state; a surface without mapped results, or
// with results saved or read from a file, is not named.
// A surface of three vertices given mapped thickness values, which a
// thickness file holds as they are unless `unsaved`.
void give_results(surface_interp *s, bool unsaved) {
  s->vertex_thickness.reset(new double[3]{1.5, 2, 2.5});
  s->vertex_thickness_error.reset(new double[3]{0.1, 0.1, 0.1});
  s->filed_results.reset();
  if (!unsaved) s->filed_results = s->results_fingerprint();
}

TEST_F(file_commands, close_question_names_each_surface_whose_results_no_thickness_file_holds) {
  install_surface_record();
  res->RES_BUF_FRAMES->write(3);
  contour_object *objects = res->RES_OBJECT->read(nullptr);
  objects[1].name = "Left femur";
  objects[4].name = "Tibia";
  surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
  for (int k : {1, 2, 4}) {
    surfaces[k] = new surface_interp(1, 0, 0, false, k, nullptr, from_mesh, -1);
    std::vector<point_t> p(3);
    p[1].pos = {1, 0, 0};
    p[2].pos = {0, 1, 0};
    surfaces[k]->fill_direct(p, {triangle_t{{0, 1, 2}, 0}});
  }
  const wxString heading = wxString(unsaved_results_heading) + ":\n\n";
  struct results_case {
    const char *what;
    bool unsaved[3]; // objects 1, 2 and 4
    bool contours;   // a contour changed too
    wxString asked;
  };
  const results_case cases[] = {
      {"none mapped", {false, false, false}, false, ""},
      {"one mapped", {true, false, false}, false, heading + " - Left femur\n\nSelect OK to ignore these changes"},
      {"two mapped, with a group",
       {true, false, true},
       true,
       "There are unsaved changes for:\n\n - Object contour data\n\n" + heading +
           " - Left femur\n - Tibia\n\nSelect OK to ignore these changes"},
      {"saved, with a group",
       {false, false, false},
       true,
       "There are unsaved changes for:\n\n - Object contour data\n\nSelect OK to ignore these changes"},
  };
  for (const results_case &c : cases) {
    SCOPED_TRACE(c.what);
    base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
    if (c.contours) res->CONT->write(0, 0, 0, -2);
    const int slots[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i)
      give_results(surfaces[slots[i]], c.unsaved[i]);
    EXPECT_EQ(unsaved_changes_question(), c.asked);
  }
  // Kept settings are listed after the results, which are lost.
  base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);
  give_results(surfaces[2], true);
  res->RES_THICKNESS_RECT->write(0.127399);
  EXPECT_EQ(unsaved_changes_question(),
            heading + " - " + objects[2].name +
                "\n\nThese changed settings are not saved in the data file, but are kept for the "
                "next document:\n\n - Thickness related parameters\n\nSelect OK to ignore the unsaved changes");
  // What the surface's own operations leave: results converted from the FWHM
  // form are new, released measures are gone, and results changed in any way
  // after a save (a value, one measure kept alone, the normals reversed) are
  // no longer the file's.
  surfaces[2]->fwhm_pending = true;
  surfaces[2]->vertex_thickness.reset(new double[3]{1, 1, 1});
  surfaces[2]->vertex_density.reset(new double[3]{100, 100, 100});
  surfaces[2]->vertex_thickness_error.reset(new double[3]{1, 1, 1});
  surfaces[2]->filed_results = surfaces[2]->results_fingerprint();
  EXPECT_FALSE(surfaces[2]->results_unsaved());
  surfaces[2]->correct_fwhm_thickness(1100);
  EXPECT_TRUE(surfaces[2]->results_unsaved());
  surfaces[2]->release_measures();
  EXPECT_FALSE(surfaces[2]->results_unsaved());
  const std::function<void(surface_interp *)> changes[] = {
      [](surface_interp *s) { s->vertex_thickness[1] = 2.25; },
      [](surface_interp *s) { s->vertex_thickness.reset(); },
      [](surface_interp *s) {
        s->vertex_density.reset(new double[3]{900, 900, 900});
      },
      [](surface_interp *s) { s->reversed = !s->reversed; },
  };
  for (size_t k = 0; k < std::size(changes); ++k) {
    SCOPED_TRACE(k);
    give_results(surfaces[2], false);
    EXPECT_FALSE(surfaces[2]->results_unsaved());
    changes[k](surfaces[2]);
    EXPECT_TRUE(surfaces[2]->results_unsaved());
  }
}

TEST_F(file_commands, close_empties_the_document_and_keeps_the_caliper_places) {
  fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / "posed.dq", dir / "posed.dq");
  fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / "posed.dxi", dir / "posed.dxi");
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file((dir / "posed.dq").string())) << log.dump();
  calipers_t calipers;
  calipers.first = vertex2d(3, 4);
  calipers.second = vertex2d(5, 6);
  calipers.first_set = calipers.second_set = true;
  calipers.view = 2;
  res->RES_CALIPERS->write(calipers);
  res->RES_ALERT_STRING->write("alert");
  res->RES_CORRECTED_POS->write(true);
  res->CONT->write(0, 0, 0, -2);

  close_document((dir / "d_1.dq").string(), "d_1.dxi");
  EXPECT_EQ(res->RES_BUF_FRAMES->value, 0);
  EXPECT_TRUE(bufp->images.empty());
  EXPECT_TRUE(res->RES_OBJECT->value[3].sets.empty());
  EXPECT_FALSE(res->RES_CORRECTED_POS->value);
  EXPECT_EQ(res->RES_ALERT_STRING->value, "");
  const calipers_t &after = res->RES_CALIPERS->value;
  EXPECT_FALSE(after.first_set || after.second_set);
  EXPECT_EQ(after.first.x, 3);
  EXPECT_EQ(after.second.y, 6);
  EXPECT_EQ(after.view, 2);
  EXPECT_EQ(res->RES_ASCII_FILENAME->value.GetFullPath(), (dir / "d_1.dq").string());
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->value, "d_1.dxi");
  EXPECT_FALSE(base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, nullptr));
  EXPECT_TRUE(base_res_t::undo_list.empty());
}

} // namespace
