// The File menu's document and settings commands sent as menu events, with the
// choosers and questions answered by a scripted port: what the main window shows
// after each, and the files written.

#include "analysis/reslice_internals.h"
#include "shell_fixture.h"

#include "app/control_ids.h"
#include "core/objects.h"
#include "support/command_output.h"
#include "support/dicom_document.h"
#include "support/file_text.h"
#include "support/scripted_port.h"
#include "support/stderr_capture.h"
#include "ui/draw_page.h"
#include "view3d/outline_canvas.h"
#include "views/review_canvas.h"
#include "volume/colour_tables.h"
#include "volume/dicom_utility.h"
#include "volume/document_files.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

namespace fs = std::filesystem;

namespace {

class file_menu_gui : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    guard = std::make_unique<port_guard>(&port);
    dir = fs::path(home.utf8_string());
    log.clear();
  }
  void TearDown() override {
    guard.reset();
    dicom_utility::clear_dicom();
    shell_fixture::TearDown();
  }
  static void command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    main_win->GetEventHandler()->ProcessEvent(event);
    settle(2);
  }
  static wxString label() { return main_win->info_label->GetLabel(); }
  static wxString status() { return main_win->GetStatusBar()->GetStatusText(2); }
  // The label, the slider and the status bar show a document of n frames.
  static void expect_document(long n, const wxString &status_text) {
    EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), n);
    EXPECT_EQ(label(), wxString::Format("%li frames loaded.", n));
    EXPECT_EQ(main_win->frame_slider->GetMin(), 0);
    EXPECT_EQ(main_win->frame_slider->GetMax(), n > 1 ? n - 1 : 1);
    EXPECT_EQ(main_win->frame_slider->IsEnabled(), n > 1);
    EXPECT_EQ(status(), status_text);
  }
  void choose_file(const fs::path &p, int filter) {
    port.files.push_back(wxString::FromUTF8(p.string()));
    port.filters.push_back(filter);
  }
  void copy_data(const char *from, const char *to) {
    ASSERT_TRUE(fs::exists(fs::path(KEL_TEST_DATA) / from)) << from;
    fs::copy(fs::path(KEL_TEST_DATA) / from, dir / to, fs::copy_options::recursive);
  }

  // Opens the 120-frame fixture document through the menu.
  void open_posed() {
    copy_data("dq/posed.dq", "posed.dq");
    copy_data("dq/posed.dxi", "posed.dxi");
    choose_file(dir / "posed.dq", 0);
    command(ID_FILE_OPEN);
  }

  // Opens posed.dq while Q/study_v2.dq shows the frames file Q/study.dxi; the
  // question before that frames file is replaced.
  wxString open_posed_beside_a_shown_frames_file() {
    open_posed();
    fs::create_directories(dir / "Q");
    std::string text = slurp(dir / "posed.dq");
    text.replace(text.find("\nRES_BIN_IM_FILENAME posed.dxi\n"), 31, "\nRES_BIN_IM_FILENAME study.dxi\n");
    std::ofstream(dir / "Q" / "study_v2.dq", std::ios::binary) << text;
    copy_data("dq/short.dxi", "Q/study.dxi");
    const std::string q = (dir / "Q").string();
    return "The frames file " + q + "/study.dxi already exists and holds the images of " + q +
           "/study_v2.dq.\nDo you want to replace it?";
  }

  // The command, given Q/study as its data file, asks `question` under
  // `caption` before it replaces Q/study.dxi; answered No, no file changes.
  void answer_no_to_replacing_study(int id, const wxString &caption, const wxString &question,
                                    const std::map<std::string, std::string> &before) {
    const size_t asked = port.questions.size();
    port.answers = {wxNO};
    choose_file(dir / "Q" / "study", 0);
    command(id);
    ASSERT_EQ(port.questions.size(), asked + 1);
    EXPECT_EQ(port.questions.back(), question);
    EXPECT_EQ(port.captions.back(), caption);
    EXPECT_TRUE(files_under(dir) == before);
  }

  scripted_port port;
  std::unique_ptr<port_guard> guard;
  fs::path dir;
};

// Loads only with the series loader in place: a folder of 20 CT slices, then a
// NIfTI volume.
TEST_F(file_menu_gui, open_directory_and_volume) {
  ASSERT_NO_FATAL_FAILURE(copy_data("dicom/ct20", "ct20"));
  port.dirs.push_back(path("ct20"));
  command(ID_DIR_OPEN);
  expect_document(20, "CT data: " + path("ct20_0.dq"));
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->read(nullptr), "ct20");

  command(ID_FILE_CLOSE);
  expect_document(0, path("dorvanix_data_1.dq"));

  copy_data("nifti/ct_int16.nii.gz", "ct_int16.nii.gz");
  choose_file(dir / "ct_int16.nii.gz", 2);
  command(ID_FILE_OPEN);
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 5);
  EXPECT_EQ(label(), "5 frames loaded.");
  EXPECT_EQ(main_win->frame_slider->GetMax(), 4);
  EXPECT_TRUE(status().StartsWith("NIfTI data: " + path("ct_int16"))) << status();
  EXPECT_TRUE(status().EndsWith(".dq")) << status();
  EXPECT_FALSE(log.contains("rror")) << log.dump();
}

// An open shows the document in each view with one picture: a view drawn
// before the document is applied shows the old one, and one drawn again once
// the window has settled shows nothing new; both cost the user the time of
// a paint.
TEST_F(file_menu_gui, an_open_draws_each_view_once) {
  ASSERT_NO_FATAL_FAILURE(copy_data("dicom/ct20", "ct20"));
  settle();
  const long frame_paints = main_win->review_win->paints, view3d_paints = main_win->outline_win->renders;
  // A paint the views are still owed (say, the window was just uncovered)
  // comes with the new document's picture, not before it.
  main_win->review_win->Refresh();
  main_win->outline_win->Refresh();
  port.dirs.push_back(path("ct20"));
  command(ID_DIR_OPEN);
  settle();
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  EXPECT_EQ(main_win->review_win->paints - frame_paints, 1);
  EXPECT_EQ(main_win->outline_win->renders - view3d_paints, 1);
  // The status bar still shows the document.
  EXPECT_EQ(status(), "CT data: " + path("ct20_0.dq"));
}

TEST_F(file_menu_gui, imported_data_saves_as_a_data_file_or_as_raw_frames) {
  const fs::path document = write_dicom_document(dir);
  choose_file(document, 0);
  command(ID_FILE_OPEN);
  expect_document(3, "CT data: " + path("ct_0.dq"));
  const document_frames before = document_frames::capture();
  ASSERT_EQ(before.pixels16.size(), 3u);

  // The first filter: a data file that still names the slices' folder.
  choose_file(dir / "scan", 0);
  command(ID_FILE_SAVEAS);
  EXPECT_EQ(port.chooser_messages.back(), "Save image file as");
  EXPECT_TRUE(fs::exists(dir / "scan.dq"));
  EXPECT_FALSE(fs::exists(dir / "scan.dxi"));
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), path("scan.dq"));
  EXPECT_EQ(status(), "CT data: " + path("scan.dq"));
  EXPECT_TRUE(port.questions.empty());

  command(ID_FILE_CLOSE);
  EXPECT_TRUE(boxes.empty()); // nothing unsaved
  expect_document(0, path("dorvanix_data_1.dq"));
  choose_file(dir / "scan.dq", 0);
  command(ID_FILE_OPEN);
  expect_document(3, "CT data: " + path("scan.dq"));
  const document_frames after = document_frames::capture();
  EXPECT_EQ(after.pixels16, before.pixels16);
  EXPECT_EQ(after.poses, before.poses);
  EXPECT_EQ(after.list, before.list);

  // The second filter asks once, then writes the frames through the window in force.
  choose_file(dir / "raw", 1);
  command(ID_FILE_SAVEAS);
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0], "Saving 16-bit Dicom/image data as a Dorvanix raw data file will\nsave the new data "
                               "as 8-bit using current windowing settings.\nDo you want to continue?");
  EXPECT_EQ(port.captions[0], "Save file as");
  std::string windowed;
  for (const cip_t &im : bufp->images)
    windowed.append(reinterpret_cast<const char *>(im.ptr->pixels), 32 * 32);
  EXPECT_EQ(slurp(dir / "raw.dxi"), windowed);
  EXPECT_FALSE(res->RES_BUF_DICOM->read(nullptr));
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->read(nullptr), "raw.dxi");
  EXPECT_EQ(status(), path("raw.dq"));

  // Raw data now: one filter, and the frames file follows the name given.
  choose_file(dir / "scan.dat", 0);
  command(ID_FILE_SAVEAS);
  EXPECT_EQ(port.chooser_messages.back(), "Save file as");
  EXPECT_EQ(slurp(dir / "scan.dati"), windowed);
  EXPECT_TRUE(fs::exists(dir / "scan.dat"));

  // A folder that cannot take the files: an error, and the names stay.
  choose_file(dir / "none" / "scan", 0);
  log.clear();
  command(ID_FILE_SAVEAS);
  EXPECT_TRUE(log.has(wxLOG_Error, "Error opening file for writing " + (dir / "none" / "scan.dq").string() +
                                       ": No such file or directory.\n"))
      << log.dump();
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), path("scan.dat"));
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->read(nullptr), "scan.dati");

  // Save writes to the current name without asking.
  fs::remove(dir / "scan.dat");
  command(ID_FILE_SAVE);
  EXPECT_TRUE(fs::exists(dir / "scan.dat"));
  EXPECT_EQ(port.questions.size(), 1u);
}

TEST_F(file_menu_gui, refused_questions_and_cancelled_choosers_change_nothing) {
  const fs::path document = write_dicom_document(dir);
  command(ID_FILE_OPEN); // cancelled
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  choose_file(dir / "gone.dq", 0); // no longer there
  command(ID_FILE_OPEN);
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  command(ID_DIR_OPEN); // cancelled
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  EXPECT_FALSE(log.contains("rror")) << log.dump();

  // A data file picked under "All (inc DICOM) files" is read as one.
  choose_file(document, 7);
  command(ID_FILE_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 3);

  port.answer = wxNO;
  choose_file(dir / "raw", 1);
  command(ID_FILE_SAVEAS);
  EXPECT_EQ(port.questions.size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "raw.dq"));
  EXPECT_TRUE(res->RES_BUF_DICOM->read(nullptr));

  // Converting onto the name of the image data it came from asks once more.
  res->RES_BIN_IM_FILENAME->write("ct.dxi");
  choose_file(dir / "ct.dq", 1);
  port.answers = {wxYES, wxNO};
  command(ID_FILE_SAVEAS);
  ASSERT_EQ(port.questions.size(), 3u);
  EXPECT_EQ(port.questions[2], "Saving image data as a Dorvanix raw data file with the same name\nwill permanently "
                               "overwrite the original data. Do you want to continue?");
  EXPECT_FALSE(fs::exists(dir / "ct.dxi"));
  EXPECT_TRUE(res->RES_BUF_DICOM->read(nullptr));
}

TEST_F(file_menu_gui, close_asks_about_unsaved_groups_and_picks_free_default_names) {
  open_posed();
  expect_document(120, path("posed.dq"));

  res->CONT->write(0, 0, 0, -2);
  box_answer = wxID_CANCEL;
  command(ID_FILE_CLOSE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message,
            "There are unsaved changes for:\n\n - Object contour data\n\nSelect OK to ignore these changes");
  EXPECT_EQ(boxes[0].caption, "Ignore changes");
  EXPECT_EQ(boxes[0].style, wxOK | wxCANCEL | wxICON_WARNING);
  expect_document(120, path("posed.dq"));

  std::ofstream(dir / "dorvanix_data_1.dxi") << "taken";
  box_answer = wxID_OK;
  command(ID_FILE_CLOSE);
  EXPECT_EQ(boxes.size(), 2u);
  expect_document(0, path("dorvanix_data_2.dq"));
  EXPECT_EQ(res->RES_BIN_IM_FILENAME->read(nullptr), "dorvanix_data_2.dxi");
  EXPECT_EQ(main_win->save_name_number, 2);
  EXPECT_TRUE(bufp->images.empty());
  EXPECT_FALSE(base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, nullptr));
}

// A closed document takes its object names with it, those of drawn objects
// too: the Draw page shows the default names, and image data opened next
// saves none of the old names.
TEST_F(file_menu_gui, a_new_document_starts_with_the_default_object_names) {
  open_posed();
  ASSERT_EQ(main_win->draw->rows[0].name->GetValue(), "Liver");
  ASSERT_FALSE(res->RES_OBJECT->read(nullptr)[0].sets.empty());
  ASSERT_EQ(main_win->draw->rows[4].name->GetValue(), "Part 4");
  command(ID_FILE_CLOSE);
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  for (int i = 0; i < 10; ++i) {
    const std::string name = "Object " + std::to_string(i);
    EXPECT_EQ(objects[i].name.utf8_string(), name);
    EXPECT_EQ(main_win->draw->rows[(size_t)i].name->GetValue().utf8_string(), name);
  }
  copy_data("nifti/ct_int16.nii.gz", "ct_int16.nii.gz");
  choose_file(dir / "ct_int16.nii.gz", 2);
  command(ID_FILE_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 5);
  choose_file(dir / "new", 0);
  command(ID_FILE_SAVEAS);
  const std::string saved = slurp(dir / "new.dq");
  ASSERT_FALSE(saved.empty());
  for (const char *old : {"Liver", "kidney", "Spleen", "Part "})
    EXPECT_EQ(saved.find(old), std::string::npos) << old;
}

// A name typed into an object's row, File > Save, Edit > Undo (the document
// now lacks what the file holds), and another name: the document differs from
// its file, so File > Close asks, and Cancel keeps it; reopened, the file
// holds the first name only.
TEST_F(file_menu_gui, close_asks_after_a_change_made_behind_the_save) {
  open_posed();
  auto type_name = [](int row, const wxString &name) {
    wxTextCtrl *field = main_win->draw->rows[size_t(row)].name;
    field->ChangeValue(name);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_OBJECT_NAME_FIRST + row);
    enter.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(enter);
  };
  const wxString second = res->RES_OBJECT->read(nullptr)[1].name;
  type_name(0, "Femur");
  command(ID_FILE_SAVE);
  ASSERT_EQ(unsaved_changes_question(), "") << "saved";
  command(ID_UNDO_FIRST); // asks whether to undo the step, and OK does
  ASSERT_NE(res->RES_OBJECT->read(nullptr)[0].name, "Femur");
  boxes.clear();
  type_name(1, "Tibia");
  box_answer = wxID_CANCEL;
  command(ID_FILE_CLOSE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message,
            "There are unsaved changes for:\n\n - Object contour data\n\nSelect OK to ignore these changes");
  expect_document(120, path("posed.dq"));
  EXPECT_EQ(res->RES_OBJECT->read(nullptr)[1].name, "Tibia");

  box_answer = wxID_OK;
  command(ID_FILE_CLOSE);
  choose_file(dir / "posed.dq", 0);
  command(ID_FILE_OPEN);
  EXPECT_EQ(res->RES_OBJECT->read(nullptr)[0].name, "Femur");
  EXPECT_EQ(res->RES_OBJECT->read(nullptr)[1].name, second);
}

TEST_F(file_menu_gui, scripts_open_by_argument_and_hear_of_failures) {
  copy_data("dq/posed.dq", "SCAN.DQ");
  copy_data("dq/posed.dxi", "posed.dxi");
  res->RES_IN_SCRIPT->write(true);
  // The open says why, once; the reply names the file after a blank.
  struct row {
    wxString argument, reply, said;
  } failures[] = {
      {path("missing.png"), "ERROR Failed to open file. " + path("missing.png"),
       "Failed to read image data from file " + path("missing.png") +
           ".\nThese files do not contain image data,\nor are in a format not understood by Kelmorant."},
      {path("missing.dq"), "ERROR Failed to open dq file. " + path("missing.dq"),
       "missing.dq: Error opening file for reading in."},
  };
  for (const row &r : failures) {
    log.clear();
    res->RES_SCRIPT_FUNC_ARG->write(r.argument);
    command(ID_FILE_OPEN);
    EXPECT_EQ(res->RES_SCRIPT_WRITE_MESSAGE->read(nullptr), r.reply);
    std::vector<std::string> said;
    for (const captured_log &e : log.entries())
      if (e.level <= wxLOG_Warning) said.push_back(e.text);
    EXPECT_EQ(said, std::vector<std::string>{r.said.utf8_string()}) << log.dump();
    EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  }
  res->RES_SCRIPT_WRITE_MESSAGE->write("none");
  res->RES_SCRIPT_FUNC_ARG->write(path("SCAN.DQ"));
  command(ID_FILE_OPEN);
  expect_document(120, path("SCAN.DQ"));
  EXPECT_EQ(res->RES_SCRIPT_WRITE_MESSAGE->read(nullptr), "none");
  EXPECT_TRUE(port.chooser_messages.empty());

  // A script's Close asks nothing, whatever changed.
  res->CONT->write(0, 0, 0, -2);
  command(ID_FILE_CLOSE);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  res->RES_IN_SCRIPT->write(false);
}

TEST_F(file_menu_gui, settings_save_open_and_reset) {
  res->RES_SETTINGS_MASK->write(0);
  port.files.push_back(path("empty"));
  command(ID_SETTINGS_SAVEAS);
  EXPECT_EQ(port.chooser_messages.back(), "Save settings as");
  ASSERT_TRUE(fs::exists(dir / "empty.ini"));
  EXPECT_EQ(fs::file_size(dir / "empty.ini"), 0u);

  res->RES_SETTINGS_MASK->write(GROUP_ALL);
  res->RES_VOLUME_GRADIENT->write(33);
  port.files.push_back(path("look.ini"));
  command(ID_SETTINGS_SAVEAS);
  EXPECT_NE(slurp(dir / "look.ini").find("RES_VOLUME_GRADIENT 33\n"), std::string::npos);

  res->RES_VOLUME_GRADIENT->write(5);
  port.files.push_back(path("look.ini"));
  command(ID_SETTINGS_OPEN);
  EXPECT_EQ(port.chooser_messages.back(), "Open settings file");
  EXPECT_EQ(res->RES_VOLUME_GRADIENT->read(nullptr), 33);

  std::ofstream(dir / "bad.ini") << "RES_VOLUME_GRADIENT 20\nRES_OUTLINE_VIEW_ANGLE wide\n";
  port.files.push_back(path("bad.ini"));
  command(ID_SETTINGS_OPEN);
  EXPECT_TRUE(log.has(wxLOG_Error, "Failed when reading 'RES_OUTLINE_VIEW_ANGLE wide' from settings file"))
      << log.dump();
  EXPECT_EQ(res->RES_VOLUME_GRADIENT->read(nullptr), 33);

  // Reset asks first; only Yes resets.
  reslice_info &plane = res->RES_RESLICE->read(nullptr)[0];
  plane.centre = vertex3d(1, 2, 3);
  plane.located = true;
  res->RES_VOLUME->read(nullptr)[7].enabled = true;
  res->RES_VOLUME->read(nullptr)[5].level = 3;
  port.answer = wxNO;
  command(ID_SETTINGS_RESET);
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0], "Reset all settings to default values?");
  EXPECT_EQ(port.captions[0], "Reset settings");
  EXPECT_EQ(res->RES_VOLUME_GRADIENT->read(nullptr), 33);
  EXPECT_TRUE(plane.located);
  port.answer = wxYES;
  command(ID_SETTINGS_RESET);
  EXPECT_EQ(res->RES_VOLUME_GRADIENT->read(nullptr), 15);
  EXPECT_FALSE(plane.located);
  EXPECT_EQ(plane.centre.x, 0);
  // The rows are the default preset's again ("Skin and bone": six rows, the top at 200).
  EXPECT_FALSE(res->RES_VOLUME->read(nullptr)[7].enabled);
  EXPECT_EQ(res->RES_VOLUME->read(nullptr)[5].level, 200);
}

// Export image data writes the four file types the chooser offers, the type
// taken from the filter chosen and the layout from the name.
TEST_F(file_menu_gui, export_image_data_writes_every_type) {
  ASSERT_NO_FATAL_FAILURE(copy_data("dicom/ct20", "ct20"));
  port.dirs.push_back(path("ct20"));
  command(ID_DIR_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  const char *const names[] = {"ct.nii", "ct.nii.gz", "ct.nrrd", "ct.nhdr"};
  for (int filter = 0; filter < 4; ++filter) {
    choose_file(dir / names[filter], filter);
    command(ID_FILE_EXPORT_DATA);
    EXPECT_TRUE(fs::exists(dir / names[filter])) << names[filter];
  }
  EXPECT_EQ(port.chooser_messages.back(), "Export image data as");
  EXPECT_EQ(fs::file_size(dir / "ct.nii"), 352u + 64 * 64 * 20 * 2);
  EXPECT_EQ(slurp(dir / "ct.nrrd").substr(0, 9), "NRRD0004\n");
  EXPECT_TRUE(fs::exists(dir / "ct.raw.gz"));
  // nibabel reads both NIfTI files as the same volume.
  const std::string check = "/usr/bin/python3 -c \"import sys, nibabel as n, numpy as np; a, b = (n.load(f) for f in "
                            "sys.argv[1:]); sys.exit(0 if np.array_equal(a.get_fdata(), b.get_fdata()) and "
                            "a.shape == (64, 64, 20) else 1)\" ";
  EXPECT_EQ(std::system((check + (dir / "ct.nii").string() + " " + (dir / "ct.nii.gz").string()).c_str()), 0);
  // Cancelling the chooser writes nothing.
  const auto count = [&] { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); };
  const auto before = count();
  command(ID_FILE_EXPORT_DATA);
  EXPECT_EQ(count(), before);
}

// Grab review window writes the frame view in the chosen filter's format, adding
// that filter's suffix only to a file name without a '.'.
TEST_F(file_menu_gui, grab_review_window_writes_the_chosen_format) {
  ASSERT_NO_FATAL_FAILURE(copy_data("dicom/ct20", "ct20"));
  port.dirs.push_back(path("ct20"));
  command(ID_DIR_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  choose_file(dir / "grab", 1);
  command(ID_REVIEW_SAVE);
  EXPECT_EQ(port.chooser_messages.back(), "Save review window as");
  ASSERT_TRUE(fs::exists(dir / "grab.jpeg"));
  EXPECT_EQ(slurp(dir / "grab.jpeg").substr(0, 2), "\xff\xd8");
  choose_file(dir / "grab.old", 0);
  command(ID_REVIEW_SAVE);
  ASSERT_TRUE(fs::exists(dir / "grab.old"));
  EXPECT_EQ(slurp(dir / "grab.old").substr(0, 4), "\x89PNG");
  EXPECT_FALSE(fs::exists(dir / "grab.old.png"));
}

// Grab 3D window saves the 3D view as the window shows it, in the chosen filter's
// format, adding that filter's suffix only to a file name without a '.'.
TEST_F(file_menu_gui, grab_3d_window_writes_the_chosen_format) {
  ASSERT_NO_FATAL_FAILURE(copy_data("dicom/ct20", "ct20"));
  port.dirs.push_back(path("ct20"));
  command(ID_DIR_OPEN);
  choose_file(dir / "view", 3);
  command(ID_OUTLINE_SAVE);
  EXPECT_EQ(port.chooser_messages.back(), "Save 3D window as");
  ASSERT_TRUE(fs::exists(dir / "view.tiff"));
  const wxSize size = main_win->outline_win->GetClientSize();
  wxImage shot(wxString::FromUTF8((dir / "view.tiff").string()), wxBITMAP_TYPE_TIFF);
  ASSERT_TRUE(shot.IsOk());
  EXPECT_EQ(shot.GetSize(), size);
  choose_file(dir / "view.3d", 1);
  command(ID_OUTLINE_SAVE);
  EXPECT_EQ(slurp(dir / "view.3d").substr(0, 2), "\xff\xd8");
  EXPECT_FALSE(fs::exists(dir / "view.3d.jpeg"));
}

// A data file's RESLICE line on the Reslice page: choosing the page gives plane
// 0 its image builder, the line moves the plane and the image follows, and
// undoing a plane move puts the plane and its image back. The page's own view
// lands later, so the image is saved through the colour tables and looked at.
TEST_F(file_menu_gui, reslice_lines_move_the_plane_and_undo_puts_it_back) {
  ASSERT_NO_FATAL_FAILURE(copy_data("dicom/ct20", "ct20"));
  port.dirs.push_back(path("ct20"));
  command(ID_DIR_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  reslice_info &plane = res->RES_RESLICE->read(nullptr)[0];
  auto image = [&] {
    reslice_internals *e = plane.engine;
    const unsigned char *p = e ? e->reslice() : nullptr;
    return p ? std::vector<unsigned char>(p, p + e->built_width * e->built_height) : std::vector<unsigned char>();
  };
  EXPECT_EQ(plane.engine, nullptr);
  command(ID_VISUAL_RESLICE);
  ASSERT_EQ(main_win->visual_notebook->GetSelection(), 2);
  ASSERT_NE(plane.engine, nullptr);
  // Loading placed the plane at the first frame; it goes to the middle one.
  res->RES_BUF_CURRENT_FRAME->write(10);
  wxCommandEvent locate(wxEVT_BUTTON, ID_RESLICE_LOCATE);
  main_win->GetEventHandler()->ProcessEvent(locate);
  EXPECT_FALSE(image().empty());

  // A data file's line: an oblique plane of 200 x 150 pixels through the series.
  const vertex3d middle = plane.centre;
  const wxString line = wxString::Format("RESLICE 0 200 150 0.300000 0.200000 0.932738 %.6f %.6f %.6f 0 1 0", middle.x,
                                         middle.y, middle.z);
  ASSERT_TRUE(base_res_t::parse_no_changeprocs(line, MASK_DATA_BODY));
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(plane.width, 200);
  EXPECT_EQ(plane.height, 150);
  const std::vector<unsigned char> placed = image();
  ASSERT_EQ(placed.size(), 200u * 150u);
  EXPECT_GT(std::count_if(placed.begin(), placed.end(), [](unsigned char p) { return p > 0; }), 4000);

  // What the view would show, through the colour tables.
  wxImage shot(200, 150);
  std::vector<unsigned char> rgba(200 * 150 * 4);
  colourmap->image_to_rgba(placed.data(), 200, 150, rgba.data(), 200, 150, 1, 1, 1, 1, true, false);
  for (long i = 0; i < 200 * 150; ++i)
    shot.SetRGB((int)(i % 200), (int)(i / 200), rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
  ASSERT_TRUE(shot.SaveFile("reslice_page.png", wxBITMAP_TYPE_PNG));

  // A move, then Undo: the plane and its image come back.
  const vertex3d before = plane.centre;
  plane.set_reslice_plane_cent(before + plane.normal * 0.4, true);
  ASSERT_NE(image(), placed);
  ASSERT_TRUE(base_res_t::undo());
  settle(2);
  EXPECT_NEAR((plane.centre - before).length(), 0, 1e-5);
  EXPECT_EQ(image(), placed);

  // Leaving the page frees the builder; the plane keeps its place.
  command(ID_VISUAL_ORTHO);
  EXPECT_EQ(plane.engine, nullptr);
  EXPECT_NE(res->RES_RESLICE->read(nullptr)[1].engine, nullptr);
  EXPECT_EQ(plane.width, 200);
}

// A data file's placement of the free plane outlives the frames loaded with it,
// on a first open and on opening the file again after the plane was moved; the
// size sliders show the size read, and " Locate to current frame " discards it.
TEST_F(file_menu_gui, a_data_files_free_plane_survives_the_frames_loaded_with_it) {
  reslice_info &plane = res->RES_RESLICE->read(nullptr)[0];
  const vertex3d saved(0.4, 0.3, 7.5);
  auto expect_saved_placement = [&] {
    EXPECT_NEAR((plane.centre - saved).length(), 0, 1e-9);
    EXPECT_NEAR((plane.normal - vertex3d(0, 0, 1)).length(), 0, 1e-9);
    EXPECT_EQ(plane.width, 256);
    EXPECT_EQ(plane.height, 200);
    EXPECT_EQ(main_win->reslice_width_slider->GetValue(), 256);
    EXPECT_EQ(main_win->reslice_height_slider->GetValue(), 200);
  };
  open_posed();
  expect_document(120, path("posed.dq"));
  expect_saved_placement();
  command(ID_VISUAL_RESLICE);
  ASSERT_NE(plane.engine, nullptr);
  expect_saved_placement();

  plane.set_reslice_plane_position({1, 0, 0}, {1, 2, 3}, {0, 1, 0}, true);
  command(ID_VISUAL_BLANK);
  box_answer = wxID_OK; // the moved plane is an unsaved change
  choose_file(dir / "posed.dq", 0);
  command(ID_FILE_OPEN);
  expect_document(120, path("posed.dq"));
  expect_saved_placement();

  command(ID_VISUAL_RESLICE);
  res->RES_BUF_CURRENT_FRAME->write(60);
  wxCommandEvent locate(wxEVT_BUTTON, ID_RESLICE_LOCATE);
  main_win->GetEventHandler()->ProcessEvent(locate);
  EXPECT_GT((plane.centre - saved).length(), 1e-3);
}

} // namespace

namespace {

// Export specific frames from the menu: the frame list asked with the current
// frame, an empty selection refused, images written through the colour tables,
// and a data set refused at the unsaved-changes question with nothing changed.
TEST_F(file_menu_gui, export_frames_asks_for_a_list_then_writes_images_or_a_data_set) {
  open_posed();
  expect_document(120, path("posed.dq"));
  res->RES_BUF_CURRENT_FRAME->write(4);
  port.chooser_messages.clear();

  std::vector<wxString> asked;
  wxString typed = "200:300";
  set_text_entry_hook([&](const wxString &message, const wxString &caption, wxString *text) {
    asked.push_back(caption + "|" + *text);
    *text = typed;
    return true;
  });
  command(ID_FILE_EXPORT_FRAMES);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Export frame range|4");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message, "No valid frames in specified range - nothing to save!");
  EXPECT_EQ(boxes[0].caption, "Export specific frames");
  EXPECT_EQ(boxes[0].style, wxOK | wxICON_WARNING);
  EXPECT_TRUE(port.chooser_messages.empty());

  typed = "3,7";
  choose_file(dir / "out", 2);
  command(ID_FILE_EXPORT_FRAMES);
  ASSERT_EQ(port.chooser_messages.back(), "Export specific frames as");
  EXPECT_EQ(port.progress_titles.back(), "Export frame");
  for (const char *name : {"out0003.png", "out0007.png"}) {
    wxImage image(wxString::FromUTF8((dir / name).string()), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(image.IsOk()) << name;
    EXPECT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetHeight(), 12);
  }
  // The grey tables map each level to itself.
  wxImage three(wxString::FromUTF8((dir / "out0003.png").string()), wxBITMAP_TYPE_PNG);
  EXPECT_EQ(three.GetRed(5, 4), bufp->images[3].ptr->pixels[4 * 16 + 5]);
  expect_document(120, path("posed.dq"));

  // Unsaved changes: Cancel keeps the document and writes nothing.
  const std::string old_text = slurp(dir / "posed.dq");
  res->CONT->write(0, 0, 0, -2);
  typed = "10:19";
  choose_file(dir / "posed.dq", 0);
  box_answer = wxID_CANCEL;
  command(ID_FILE_EXPORT_FRAMES);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].caption, "Ignore changes");
  expect_document(120, path("posed.dq"));
  EXPECT_EQ(slurp(dir / "posed.dq"), old_text);

  // OK goes on: the document is the ten frames under the new name.
  box_answer = wxID_OK;
  choose_file(dir / "ten", 0);
  command(ID_FILE_EXPORT_FRAMES);
  expect_document(10, path("ten.dq"));
  EXPECT_TRUE(fs::exists(dir / "ten.dxi"));
  EXPECT_EQ(slurp(dir / "posed.dq"), old_text);
  EXPECT_FALSE(base_res_t::undoing_or_redoing());
}

// With no reslice plane that has an image builder the resliced export asks nothing.
TEST_F(file_menu_gui, export_resliced_data_needs_a_plane_with_a_builder) {
  open_posed();
  port.chooser_messages.clear();
  const auto entries = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  const long raised = res->RESLICE->write_count;
  command(ID_FILE_EXPORT_VOXELS);
  EXPECT_TRUE(port.chooser_messages.empty());
  EXPECT_TRUE(port.choice_items.empty());
  EXPECT_EQ(res->RESLICE->write_count, raised);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), entries);
}

// The resliced export through the menu, on the Reslice page's plane placed for
// the fewest voxels, with nearest sampling at the stack's own pixel size and
// spacing: each slice gives a frame of the regular stack back inside the
// one-pixel margin, and the plane, the sampling step and the views are put
// back afterwards.
TEST_F(file_menu_gui, export_resliced_data_gives_a_regular_stack_its_frames_back) {
  const int w = 20, h = 14, n = 9;
  auto value = [](int f, int x, int y) { return 1 + (x * 5 + y * 11 + f * 37) % 250; };
  {
    std::ofstream dq(dir / "stack.dq", std::ios::binary);
    dq << "RES_BUF_FRAMES " << n << "\nRES_BUF_WIDTH " << w << "\nRES_BUF_HEIGHT " << h
       << "\nRES_POS_REC true\nRES_BUF_RF false\nRES_BUF_DICOM false\nRES_END_HEADER\n"
       << "RES_XSCALE 0.100000\nRES_YSCALE 0.100000\nRES_BIN_IM_FILENAME stack.dxi\n";
    std::ofstream dxi(dir / "stack.dxi", std::ios::binary);
    for (int f = 0; f < n; ++f) {
      dq << "IM 0 0.000000 0.000000 " << wxString::Format("%.6f", 0.1 * f) << " 0.000000 0.000000 0.000000\n";
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          dxi.put((char)value(f, x, y));
    }
  }
  choose_file(dir / "stack.dq", 0);
  command(ID_FILE_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), n);
  command(ID_VISUAL_RESLICE);
  reslice_info &plane = res->RES_RESLICE->read(nullptr)[0];
  ASSERT_NE(plane.engine, nullptr);
  plane.set_reslice_linear(false);
  plane.set_reslice_for_min_voxels(true);
  ASSERT_EQ(plane.width, w + 2);
  ASSERT_EQ(plane.height, h + 2);
  const vertex3d centre = plane.centre;
  const long raised = res->RESLICE->write_count;

  port.choices.push_back(0); // one pixel, spacing one pixel width: 1 mm
  choose_file(dir / "out.dq", 0);
  command(ID_FILE_EXPORT_VOXELS);
  ASSERT_EQ(port.choice_captions.back(), "Export voxel resolution");

  const std::string text = slurp(dir / "out.dq");
  EXPECT_NE(
      text.find(
          wxString::Format("RES_BUF_FRAMES %d\nRES_BUF_WIDTH %d\nRES_BUF_HEIGHT %d\n", n, w + 2, h + 2).utf8_string()),
      std::string::npos);
  std::vector<double> heights; // the z of each slice's corner
  for (size_t at = text.find("\nIM 0 "); at != std::string::npos; at = text.find("\nIM 0 ", at + 1)) {
    double x, y, z;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "\nIM 0 %lf %lf %lf", &x, &y, &z), 3);
    heights.push_back(z);
  }
  ASSERT_EQ(heights.size(), (size_t)n);
  const std::string frames = slurp(dir / "out.dxi");
  const long W = w + 2, H = h + 2;
  ASSERT_EQ(frames.size(), (size_t)(n * W * H));
  std::vector<bool> seen(n, false);
  for (int s = 0; s < n; ++s) {
    SCOPED_TRACE(s);
    const int f = (int)std::lround(heights[(size_t)s] / 0.1);
    ASSERT_GE(f, 0);
    ASSERT_LT(f, n);
    seen[(size_t)f] = true;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ((unsigned char)frames[(size_t)(s * W * H + (y + 1) * W + x + 1)], value(f, x, y)) << x << ", " << y;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n);

  // Put back: the plane where it was, announced, full sampling again.
  EXPECT_NEAR((plane.centre - centre).length(), 0, 1e-9);
  EXPECT_GT(res->RESLICE->write_count, raised);
  EXPECT_FALSE(res->RES_DYNAMIC_UPDATE->read(nullptr));
  ASSERT_NE(plane.engine, nullptr);
  EXPECT_EQ(plane.engine->xy_res, 1);
  EXPECT_NE(plane.engine->reslice(), nullptr);

  // Step 2: every other slice, at twice the pixel size; inside the margin each
  // pixel is one of its frame's (an even step samples the middle of a block of
  // two by two pixels), and the builder is back at full sampling afterwards.
  port.choices.push_back(1);
  choose_file(dir / "half.dq", 0);
  command(ID_FILE_EXPORT_VOXELS);
  const long W2 = (W - 1) / 2 + 1, H2 = (H - 1) / 2 + 1, S2 = (n - 1) / 2 + 1;
  const std::string half_text = slurp(dir / "half.dq");
  EXPECT_NE(half_text.find("RES_XSCALE 0.200000\nRES_YSCALE 0.200000\n"), std::string::npos);
  const std::string half = slurp(dir / "half.dxi");
  ASSERT_EQ(half.size(), (size_t)(S2 * W2 * H2));
  long s2 = 0;
  for (size_t at = half_text.find("\nIM 0 "); at != std::string::npos; at = half_text.find("\nIM 0 ", at + 1), ++s2) {
    double x, y, z;
    ASSERT_EQ(std::sscanf(half_text.c_str() + at, "\nIM 0 %lf %lf %lf", &x, &y, &z), 3);
    const int f = (int)std::lround(z / 0.1);
    ASSERT_LT(s2, S2);
    ASSERT_GE(f, 0);
    ASSERT_LT(f, n);
    // Blocks whose centre lies inside the frame: a block's centre on the
    // frame's edge has data on one side only.
    for (long r = 1; 2 * r < h; ++r)
      for (long c = 1; 2 * c < w; ++c) {
        const int got = (unsigned char)half[(size_t)((s2 * H2 + r) * W2 + c)];
        bool one_of_block = false;
        for (long row : {2 * r - 1, 2 * r})
          for (long col : {2 * c - 1, 2 * c})
            one_of_block = one_of_block || got == value(f, (int)col, (int)row);
        EXPECT_TRUE(one_of_block) << s2 << ": " << c << ", " << r << " = " << got;
      }
  }
  EXPECT_EQ(s2, S2);
  EXPECT_NEAR((plane.centre - centre).length(), 0, 1e-9);
  EXPECT_EQ(plane.engine->xy_res, 1);
  EXPECT_FALSE(res->RES_DYNAMIC_UPDATE->read(nullptr));
}

// A ramp resliced linearly and exported at steps 1 to 4: read back with numpy,
// every exported pixel holds the ramp's value at the centre the file gives it
// (its slice's pose and the output pixel size), so a coarse export lies where
// it says it does.
TEST_F(file_menu_gui, a_resliced_export_holds_its_pixels_where_its_geometry_puts_them) {
  const std::string script = std::string(KEL_TEST_DATA) + "/make/resliced_ramp.py";
  int status = 0;
  std::string out = command_output("/usr/bin/python3 " + script + " make '" + dir.string() + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << out;
  choose_file(dir / "ramp.dq", 0);
  command(ID_FILE_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 7);
  command(ID_VISUAL_RESLICE);
  reslice_info &plane = res->RES_RESLICE->read(nullptr)[0];
  ASSERT_NE(plane.engine, nullptr);
  plane.set_reslice_linear(true);
  plane.set_reslice_for_min_voxels(true);
  for (int choice = 0; choice < 4; ++choice) {
    SCOPED_TRACE(choice);
    const fs::path exported = dir / ("step" + std::to_string(choice + 1) + ".dq");
    port.choices.push_back(choice);
    choose_file(exported, 0);
    command(ID_FILE_EXPORT_VOXELS);
    out = command_output("/usr/bin/python3 " + script + " check '" + exported.string() + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    long checked = 0;
    double worst = -1;
    ASSERT_EQ(std::sscanf(out.c_str(), "checked %ld worst %lf", &checked, &worst), 2) << out;
    // Slices of the ramp's 24 x 16 pixels, at every step.
    EXPECT_GE(checked, 10);
    // Rounded to whole levels, but never a fraction of a pixel off (3 and 5
    // levels a pixel).
    EXPECT_LE(worst, 0.75) << out;
  }
}

} // namespace

namespace {

// Runs `what` with everything logged also written to standard error, as the
// program writes its debug lines there, and gives back what reached it.
std::string logged_to_standard_error(const std::function<void()> &what) {
  return standard_error_of([&] {
    wxLogChain chain(new wxLogStderr);
    what();
  });
}

long lines_of(const std::string &text) { return std::count(text.begin(), text.end(), '\n'); }

} // namespace

// A CT slice chosen under the data-file type of File, Open is refused with the
// type that opens it named, and little reaches standard error; under the "All"
// type it opens.
TEST_F(file_menu_gui, a_ct_slice_under_the_data_file_type_is_refused_naming_the_type_that_opens_it) {
  int status = 0;
  const std::string made = command_output(
      "/usr/bin/python3 " KEL_TEST_DATA "/make/make_ct_volume.py " + (dir / "ct").string() + " 3 512", &status);
  ASSERT_EQ(status, 0) << made;
  const fs::path slice = dir / "ct" / "ct_001.dcm";
  choose_file(slice, 0);
  const std::string refused = logged_to_standard_error([] { command(ID_FILE_OPEN); });
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  EXPECT_TRUE(log.has(wxLOG_Warning, slice.string() + " is not a Dorvanix data file and was not opened.\nChoose the "
                                                      "file type \"All (inc DICOM) files\" to open it."))
      << log.dump().substr(0, 4000);
  EXPECT_LT(lines_of(refused), 100) << refused.substr(0, 4000);

  log.clear();
  choose_file(slice, 7);
  const std::string opened = logged_to_standard_error([] { command(ID_FILE_OPEN); });
  EXPECT_EQ(res->RES_BUF_FRAMES->read(nullptr), 3);
  EXPECT_LT(lines_of(opened), 100) << opened.substr(0, 4000);
}

// Save as with the name of an image file the document is read from (a NIfTI
// volume by nibabel, a slice of a pydicom series) is refused before any
// question, naming the file: no file changes, and a data file that named the
// series before opens it whole.
TEST_F(file_menu_gui, save_as_onto_the_documents_own_images_is_refused) {
  int status = 0;
  const std::string made =
      command_output("/usr/bin/python3 " KEL_TEST_DATA "/make/make_save_sources.py " + dir.string(), &status);
  ASSERT_EQ(status, 0) << made;
  struct row {
    const char *open;
    int open_filter;
    const char *target;
  } rows[] = {{"vol.nii", 2, "vol.nii"}, {"series/IM0004.dcm", 7, "series/IM0000.dcm"}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.open);
    command(ID_FILE_CLOSE);
    choose_file(dir / r.open, r.open_filter);
    command(ID_FILE_OPEN);
    ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 12) << log.dump();
    // A data file in another folder names the images.
    fs::create_directories(dir / "earlier");
    choose_file(dir / "earlier" / "study", 0);
    command(ID_FILE_SAVEAS);
    ASSERT_TRUE(fs::exists(dir / "earlier" / "study.dq")) << log.dump();
    const wxString name = res->RES_ASCII_FILENAME->read(nullptr).GetFullPath();
    const std::map<std::string, std::string> before = files_under(dir);
    for (int filter : {0, 1}) {
      SCOPED_TRACE(filter);
      log.clear();
      port.questions.clear();
      choose_file(dir / r.target, filter);
      command(ID_FILE_SAVEAS);
      EXPECT_TRUE(log.has(wxLOG_Error, (dir / r.target).string() + " holds images of this document, which a save "
                                                                   "there would replace.\nNothing was saved: choose "
                                                                   "another name."))
          << log.dump();
      EXPECT_TRUE(port.questions.empty());
      EXPECT_TRUE(files_under(dir) == before);
      EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), name);
      EXPECT_TRUE(res->RES_BUF_DICOM->read(nullptr));
    }
    const document_frames pixels = document_frames::capture();
    command(ID_FILE_CLOSE);
    choose_file(dir / "earlier" / "study.dq", 0);
    command(ID_FILE_OPEN);
    ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 12) << log.dump();
    EXPECT_TRUE(document_frames::capture().pixels16 == pixels.pixels16);
    fs::remove(dir / "earlier" / "study.dq");
  }
}

// A pydicom series opened as a folder: Save as starts beside the folder, and a
// data file saved into the folder itself, under a name that sorts before the
// slices, opens again with every frame from its own slice. The next Save as
// starts in the folder.
TEST_F(file_menu_gui, save_as_into_the_series_folder_opens_the_same_frames) {
  int status = 0;
  const std::string made =
      command_output("/usr/bin/python3 " KEL_TEST_DATA "/make/make_save_sources.py " + dir.string(), &status);
  ASSERT_EQ(status, 0) << made;
  port.dirs.push_back(path("series"));
  command(ID_DIR_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 12) << log.dump();
  const document_frames opened = document_frames::capture();
  choose_file(dir / "series" / "A", 0);
  command(ID_FILE_SAVEAS);
  EXPECT_EQ(port.chooser_dirs.back(), dir.string());
  ASSERT_TRUE(fs::exists(dir / "series" / "A.dq")) << log.dump();
  command(ID_FILE_SAVEAS); // cancelled
  EXPECT_EQ(port.chooser_dirs.back(), (dir / "series").string());
  command(ID_FILE_CLOSE);
  choose_file(dir / "series" / "A.dq", 0);
  command(ID_FILE_OPEN);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 12) << log.dump();
  EXPECT_TRUE(document_frames::capture().pixels16 == opened.pixels16);
  EXPECT_FALSE(log.contains("rror")) << log.dump();
}

// Save as under a name whose frames file is there asks first, naming the data
// file that shows it: No writes nothing, Yes (the user's choice) replaces it.
TEST_F(file_menu_gui, save_as_asks_before_replacing_a_frames_file_another_data_file_shows) {
  const wxString question = open_posed_beside_a_shown_frames_file();
  const std::map<std::string, std::string> before = files_under(dir);

  ASSERT_NO_FATAL_FAILURE(answer_no_to_replacing_study(ID_FILE_SAVEAS, "Save file as", question, before));
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), path("posed.dq"));

  port.answers = {wxYES};
  choose_file(dir / "Q" / "study", 0);
  command(ID_FILE_SAVEAS);
  ASSERT_EQ(port.questions.size(), 2u);
  EXPECT_TRUE(slurp(dir / "Q" / "study.dxi") == slurp(dir / "posed.dxi"));
  EXPECT_EQ(res->RES_ASCII_FILENAME->read(nullptr).GetFullPath(), path("Q/study.dq"));
  EXPECT_FALSE(log.contains("rror")) << log.dump();
}

// Open then Save with no change writes the document that was read, but for the
// sweep the location settings give a regular stack on opening: an elevational
// translation over the stack's length. Saved again, it is written as it was.
TEST_F(file_menu_gui, open_then_save_writes_the_document_that_was_read) {
  open_posed();
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 120);
  const double zscale = res->RES_ZSCALE->read(nullptr);
  ASSERT_GT(zscale, 0);
  command(ID_FILE_SAVE);
  const std::string read = slurp(fs::path(KEL_TEST_DATA) / "dq" / "posed.dq"), saved = slurp(dir / "posed.dq");
  EXPECT_TRUE(slurp(dir / "posed.dxi") == slurp(fs::path(KEL_TEST_DATA) / "dq" / "posed.dxi"));
  std::istringstream a(read), b(saved);
  std::string line_a, line_b;
  std::vector<std::string> changed;
  while (std::getline(a, line_a) && std::getline(b, line_b))
    if (line_a != line_b) changed.push_back(line_b);
  EXPECT_TRUE(a.eof() && !std::getline(b, line_b)) << "the documents differ in length";
  const std::vector<std::string> sweep = {"RES_POS_MANUAL_TRAN 1",
                                          wxString::Format("RES_POS_MANUAL_SPAN %f", 119 * 10 * zscale).ToStdString()};
  EXPECT_EQ(changed, sweep);
  EXPECT_FALSE(base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, nullptr));

  command(ID_FILE_SAVE);
  EXPECT_EQ(slurp(dir / "posed.dq"), saved);
  EXPECT_FALSE(log.contains("rror")) << log.dump();
}

// The frame export and the resliced export into a data set ask before they
// replace a frames file that another data file shows, as Save as does: No
// writes nothing, Yes replaces it.
TEST_F(file_menu_gui, exports_ask_before_replacing_a_frames_file_another_data_file_shows) {
  const wxString question = open_posed_beside_a_shown_frames_file();
  const std::map<std::string, std::string> before = files_under(dir);

  command(ID_VISUAL_RESLICE);
  ASSERT_NE(res->RES_RESLICE->read(nullptr)[0].engine, nullptr);
  port.choices.push_back(0);
  ASSERT_NO_FATAL_FAILURE(
      answer_no_to_replacing_study(ID_FILE_EXPORT_VOXELS, "Export resliced data", question, before));
  set_text_entry_hook([](const wxString &, const wxString &, wxString *typed) {
    *typed = "3,7";
    return true;
  });
  ASSERT_NO_FATAL_FAILURE(
      answer_no_to_replacing_study(ID_FILE_EXPORT_FRAMES, "Export specific frames", question, before));
  expect_document(120, path("posed.dq"));

  port.answers = {wxYES};
  choose_file(dir / "Q" / "study", 0);
  command(ID_FILE_EXPORT_FRAMES);
  ASSERT_EQ(port.questions.size(), 3u);
  expect_document(2, path("Q/study.dq"));
  EXPECT_EQ(slurp(dir / "Q" / "study.dxi").size(), 2 * (size_t)res->RES_FRAME_SIZE->read(nullptr));
  EXPECT_FALSE(log.contains("rror")) << log.dump();
}
