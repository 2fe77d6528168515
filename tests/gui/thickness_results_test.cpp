// The Thickness page's "Save results for current" and "Load results to
// current" in the running main window: the file dialogs they show, the set
// they write and read, and the surface's change being reported.

#include "app/control_ids.h"
#include "resources/object_bookkeeping.h"
#include "shell_fixture.h"
#include "support/file_text.h"
#include "support/posed_frames.h"
#include "support/scripted_port.h"
#include "surface/surface_interp.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

namespace {

namespace fs = std::filesystem;

// Presses the page's buttons through hand-made events against a four-vertex surface planted in
// object 1, while a scripted port answers the file dialogs. The port hands out the queued files in
// order and records what the dialogs were asked, so a test can check them, the files written, the
// surface's arrays and the log. The port is installed last and taken out first, around the life of
// the window. The last test puts the same surface beside loaded frames and watches the result
// labels being filled and cleared.
class thickness_results : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    dir = fresh_test_dir("kel_thickness_results");
    // The save dialog is expected to open in this path's directory. No knee.dq is created, so the
    // directory starts empty, which a later test counts on.
    res->RES_ASCII_FILENAME->write(wxFileName((dir / "knee.dq").string()));
    res->RES_OBJECT->read(nullptr)[1].name = "Left femur";
    // Four vertices, vertex 3 a cap, thickness 2 mm and error 0.5 mm.
    auto *s = new surface_interp(1, 0, 0, false, 1, nullptr, from_mesh, -1);
    std::vector<point_t> p(4);
    p[1].pos = {1, 0, 0};
    p[2].pos = {0, 1, 0};
    p[3].pos = {0, 0, 1};
    s->fill_direct(p, {triangle_t{{0, 1, 2}, 0}});
    // The cap is left out of the saved files, so their sizes count three values for four vertices.
    s->surf.points[3].state = state_cap;
    s->vertex_thickness.reset(new double[4]{2, 2, 2, 2});
    s->vertex_thickness_error.reset(new double[4]{0.5, 0.5, 0.5, 0.5});
    s->vertex_shown_value.reset(new double[4]());
    res->RES_SURFACE->read(nullptr)[1] = s;
    surface = s;
    res->RES_THICKNESS_SURF->write(1L);
    old_port = set_ui_port(&port);
  }
  void TearDown() override {
    // The port is a member of this fixture, so the old one must be back in use before it is
    // destroyed.
    set_ui_port(old_port);
    shell_fixture::TearDown();
    fs::remove_all(dir);
  }
  // Presses a button of the Thickness page, which must show it.
  static void press(int id) {
    wxWindow *page = main_win->task_notebook->GetPage(3);
    ASSERT_EQ(main_win->task_notebook->GetPageText(3), "Thickness");
    // FindWindow searches the page's children whether or not the page is selected, so the script
    // test can press from page 0.
    auto *button = dynamic_cast<wxButton *>(page->FindWindow(id));
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(button);
    // The handler runs inside this call, so a test can check the effects on its next line.
    button->GetEventHandler()->ProcessEvent(e);
  }

  fs::path dir;
  surface_interp *surface = nullptr;
  scripted_port port;
  ui_port *old_port = nullptr;
};

TEST_F(thickness_results, the_buttons_save_the_set_and_load_it_back) {
  port.files = {wxString((dir / "knee_thick_dat.bin").string())};
  press(ID_THICKNESS_SURF_SAVE);
  ASSERT_EQ(port.chooser_messages.size(), 1u);
  EXPECT_EQ(port.chooser_messages[0], "Save data for Left femur");
  EXPECT_EQ(port.chooser_dirs[0], wxString(dir.string()));
  EXPECT_EQ(port.chooser_wildcards[0], "Binary points file|*.bin|Surface file|*.wrl|All files|*.*");
  EXPECT_TRUE(port.chooser_save[0]);
  // The chosen name without its _thick_dat.bin ending is the stem of the set, and the errors and
  // the surface are written beside it as knee_thick_err.bin and knee.ply. The thickness file has
  // 256 bytes besides its three doubles; the error file has the doubles alone.
  EXPECT_EQ(fs::file_size(dir / "knee_thick_dat.bin"), 256u + 3 * 8);
  EXPECT_EQ(fs::file_size(dir / "knee_thick_err.bin"), 3u * 8);
  EXPECT_TRUE(fs::exists(dir / "knee.ply"));

  // 7 differs from the saved 2, so the value tells whether a load replaced the array. The density
  // added next is not in the saved set and must be gone after a load that succeeds.
  surface->vertex_thickness[0] = 7;
  surface->vertex_density.reset(new double[4]());
  const long surface_changes = res->SURFACE->write_count;
  port.files = {wxString((dir / "knee.ply").string()), wxString((dir / "knee_thick_dat.bin").string())};
  press(ID_THICKNESS_SURF_LOAD); // a surface name looks for the old set: there is none
  EXPECT_EQ(surface->vertex_thickness[0], 7);
  EXPECT_TRUE(log.contains("Could not find binary thickness or error files")) << log.dump();
  press(ID_THICKNESS_SURF_LOAD);
  ASSERT_EQ(port.chooser_messages.size(), 3u);
  EXPECT_EQ(port.chooser_messages[2], "Load data for Left femur");
  EXPECT_FALSE(port.chooser_save[2]);
  EXPECT_EQ(surface->vertex_thickness[0], 2);
  EXPECT_FALSE(surface->vertex_density);
  // Vertex 3 had an error of 0.5 before, but the file holds nothing for it, so the load leaves
  // 1e10 there.
  EXPECT_EQ(surface->vertex_thickness_error[3], 1e10);
  // Both loads report the surface as changed, the failed one too.
  EXPECT_EQ(res->SURFACE->write_count, surface_changes + 2);
}

TEST_F(thickness_results, nothing_happens_without_results_or_a_surface) {
  // Without results the page says why nothing is saved, and asks for no file.
  std::unique_ptr<double[]> thickness = std::move(surface->vertex_thickness),
                            errors = std::move(surface->vertex_thickness_error);
  press(ID_THICKNESS_SURF_SAVE);
  EXPECT_TRUE(log.has(wxLOG_Warning, "There are no thickness or density results to save for Left femur."))
      << log.dump();
  res->RES_THICKNESS_SURF->write(-1L);
  press(ID_THICKNESS_SURF_SAVE);
  press(ID_THICKNESS_SURF_LOAD);
  EXPECT_TRUE(port.chooser_messages.empty());
  // A cancelled dialog, or a path that is not there, writes and reads nothing.
  surface->vertex_thickness = std::move(thickness);
  surface->vertex_thickness_error = std::move(errors);
  res->RES_THICKNESS_SURF->write(1L);
  port.files = {wxString(), wxString((dir / "gone_thick_dat.bin").string())};
  press(ID_THICKNESS_SURF_SAVE);
  press(ID_THICKNESS_SURF_LOAD);
  EXPECT_EQ(port.chooser_messages.size(), 2u);
  EXPECT_EQ(entries_in(dir), 0u);
  // A chosen path that does not exist ends the load quietly, unlike knee.ply in the first test,
  // which exists but has no old set beside it.
  EXPECT_FALSE(log.contains("Could not find")) << log.dump();
}

TEST_F(thickness_results, a_script_names_the_set_from_its_results_name_and_the_surface) {
  const fs::path results = dir / "results";
  fs::create_directories(results);
  res->RES_SCRIPT_RESULTS_DIR->write(wxString(results.string()));
  res->RES_SCRIPT_RESULTS_NAME->write("R");
  res->RES_IN_SCRIPT->write(true);
  // Another page is selected first, so the check after the press proves that the handler itself
  // switched to Thickness.
  main_win->task_notebook->SetSelection(0);
  press(ID_THICKNESS_SURF_SAVE);
  EXPECT_EQ(main_win->task_notebook->GetSelection(), 3);
  // The stem is the results name, an underscore and the surface's name with its space replaced: R
  // and Left femur give R_Left_femur.
  EXPECT_EQ(fs::file_size(results / "R_Left_femur_thick_dat.bin"), 256u + 3 * 8);
  EXPECT_TRUE(fs::exists(results / "R_Left_femur.ply"));

  surface->vertex_thickness[0] = 7;
  main_win->task_notebook->SetSelection(0);
  press(ID_THICKNESS_SURF_LOAD);
  EXPECT_EQ(main_win->task_notebook->GetSelection(), 3);
  EXPECT_EQ(surface->vertex_thickness[0], 2);

  // A surface without a name keeps the results name as it stands.
  res->RES_OBJECT->read(nullptr)[1].name = "  ";
  press(ID_THICKNESS_SURF_SAVE);
  press(ID_THICKNESS_SURF_LOAD);
  res->RES_IN_SCRIPT->write(false);
  EXPECT_TRUE(port.chooser_messages.empty());
  EXPECT_TRUE(
      log.has(wxLOG_Error, "Error in Script. No surface selected prior to save surface results. See log for details."))
      << log.dump();
  EXPECT_TRUE(
      log.has(wxLOG_Error, "Error in Script. No surface selected prior to load surface results. See log for details."))
      << log.dump();
  // The error does not stop the save: the set is still written, under the bare stem R.
  EXPECT_TRUE(fs::exists(results / "R_thick_dat.bin"));
  EXPECT_TRUE(log.contains((results / "R_thickness.bin").string())) << log.dump();
}

} // namespace

namespace {

// Copies the labels in the order the window holds them, the heading first; the last test needs at
// least eight.
std::vector<wxString> result_texts() {
  std::vector<wxString> out;
  for (wxStaticText *t : main_win->thickness_result_text)
    out.push_back(t->GetLabel());
  return out;
}

} // namespace

// The Thickness visual page's averages go with the document they came from.
TEST_F(thickness_results, closing_the_document_clears_the_averages_shown) {
  res->RES_THICKNESS_SURF->write(-1L);
  load_posed_frames(16, 12, {{0, 0, 0, 0, 0, 0}, {0, 0, 0.1f, 0, 0, 0}});
  settle();
  res->RES_SURFACE->read(nullptr)[1] = surface;
  res->RES_THICKNESS_SURF->write(1L);
  res->RES_REDISPLAY_THICKNESS->write(-1, -2, -2, -2);
  settle();
  // The averages must be seen first, or the cleared texts could be ones that had never changed.
  // The vertices all have 2, so the mean is 2.00 however many are counted.
  ASSERT_EQ(result_texts()[0].utf8_string(), "Averages for Left femur:");
  ASSERT_TRUE(result_texts()[1].StartsWith("Thickness is 2.00")) << result_texts()[1];

  port.answer = wxOK;
  command(ID_FILE_CLOSE);
  settle();
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  const std::vector<wxString> cleared = result_texts();
  const char *const unmeasured[8] = {"No optimisation performed",  "Thickness not measured",
                                     "FWHM blur not measured",     "Endo thickness not measured",
                                     "Outer gap not measured",     "Density not measured",
                                     "Inner density not measured", "Residual error not measured"};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(cleared[(size_t)i].utf8_string(), unmeasured[i]) << i;
}
