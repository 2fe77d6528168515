// The Shape model page on the main window: its controls are the fits' controls,
// loading a model sets the registration controls, the registration runs behind
// a progress bar, and mapping the fit into objects asks before overwriting.

#include "app/control_ids.h"
#include "control_events.h"
#include "core/objects.h"
#include "shell_fixture.h"
#include "support/shape_model_mesh.h"
#include "surface/fit_model.h"
#include "ui/ssm_task_page.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/ffile.h>
#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <filesystem>

namespace {

class ssm_task_page_test : public shell_fixture {
protected:
  scripted_port port;
  std::unique_ptr<port_guard> guard;

  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    guard = std::make_unique<port_guard>(&port);
  }
  void TearDown() override {
    guard.reset();
    shell_fixture::TearDown();
  }
  static ssm_task_page &page() { return *main_win->ssm; }
  static fit_model &model() { return *res->RES_FIT_MODEL->read(nullptr); }

  // Loads the model file through the page's Load button; the file chooser answers `path`.
  void load(const wxString &path) {
    port.files.push_back(path);
    button(ID_SSM_LOAD_MODEL);
  }
  wxString copy_data(const char *name, const char *as) {
    const wxString to = path(as);
    std::filesystem::copy_file(std::filesystem::path(KEL_TEST_DATA) / "shape_model" / name, to.utf8_string());
    return to;
  }
  static void give_contour(int object) {
    contour c;
    c.vertices = {{1, 1}, {5, 1}, {5, 5}};
    c.closed = true;
    res->RES_OBJECT->read(nullptr)[object].insert_at_frame(0, c);
  }
  static void raise_objects() { res->OBJECT->write(-1, -2, -2, -2); }
};

TEST_F(ssm_task_page_test, the_page_starts_as_the_fits_expect_and_they_read_it) {
  EXPECT_EQ(main_win->task_notebook->GetPageText(1), "Fit shape model");
  EXPECT_EQ(page().model_label->GetLabel(), "none");
  EXPECT_EQ(page().landmark_label->GetLabel(), "none");
  EXPECT_EQ(page().type_radio->GetSelection(), 1);
  EXPECT_FALSE(page().type_radio->IsEnabled());
  EXPECT_FALSE(page().substructure_button->IsEnabled());
  EXPECT_EQ(page().match_radio->GetSelection(), 2);
  EXPECT_EQ(page().iterations_slider->GetValue(), 10);
  EXPECT_EQ(page().points_choice->GetCount(), (unsigned)base_res_t::get_max_objects());
  EXPECT_EQ(page().points_choice->GetSelection(), 0);
  // The fits read and set these very controls.
  EXPECT_EQ(&ssm_page(), static_cast<ssm_controls *>(main_win->ssm));
  scroll(page().search_slider, 40);
  scroll(page().weighting_slider, 6);
  EXPECT_EQ(ssm_page().search_range(), 40);
  EXPECT_EQ(ssm_page().landmark_weighting(), 6);
  ssm_page().set_search_range_label("Search range (mm)");
  EXPECT_EQ(page().search_label->GetLabel(), "Search range (mm)");
  // A picture of the page to look at.
  command(ID_TASK_SSM);
  settle();
  EXPECT_TRUE(screen_picture("kel_ssm_task_page.png").IsOk());
}

TEST_F(ssm_task_page_test, loads_set_the_label_and_the_registration_controls) {
  load(copy_data("model_le.ply", "knee.ply"));
  copy_data("model_le.ssm", "knee.ssm");
  // The model file is copied first, its modes after: the first load has none.
  EXPECT_EQ(page().model_label->GetLabel(), "knee");
  EXPECT_EQ(page().type_radio->GetSelection(), 1);
  EXPECT_FALSE(page().type_radio->IsEnabled());
  EXPECT_EQ(page().flexibility_label->GetLabel(), "Nonrigid flexibility:");
  EXPECT_EQ(page().flexibility_slider->GetMax(), 10);

  scroll(page().flexibility_slider, 4);
  load(path("knee.ply"));
  ASSERT_GT(model().n_modes, 0);
  EXPECT_EQ(page().type_radio->GetSelection(), 0);
  EXPECT_TRUE(page().type_radio->IsEnabled());
  EXPECT_EQ(page().flexibility_label->GetLabel(), "Number of SSM modes:");
  EXPECT_EQ(page().flexibility_slider->GetMin(), 0);
  EXPECT_EQ(page().flexibility_slider->GetMax(), model().n_modes);
  EXPECT_EQ(page().flexibility_slider->GetValue(), 0);

  // Picking LAD gives the flexibility back its own range.
  page().type_radio->SetSelection(1);
  wxCommandEvent pick(wxEVT_RADIOBOX, ID_SSM_REG_TYPE);
  pick.SetEventObject(page().type_radio);
  page().type_radio->GetEventHandler()->ProcessEvent(pick);
  EXPECT_EQ(page().flexibility_label->GetLabel(), "Nonrigid flexibility:");
  EXPECT_EQ(page().flexibility_slider->GetMax(), 10);

  // A file that is no model: "none" and the page's own warning besides the engine's.
  wxFFile(path("broken.ply"), "w").Write("not a surface\n");
  log.clear();
  load(path("broken.ply"));
  EXPECT_EQ(page().model_label->GetLabel(), "none");
  EXPECT_TRUE(log.has(wxLOG_Warning, "Could not parse ply file\nShape model cleared")) << log.dump();
  // A mode file that does not match its mesh.
  copy_data("model_le.ply", "m.ply");
  copy_data("bad_variables.ssm", "m.ssm");
  log.clear();
  load(path("m.ply"));
  EXPECT_EQ(page().model_label->GetLabel(), "none");
  EXPECT_TRUE(log.has(wxLOG_Warning, "Could not parse ssm file\nShape model cleared")) << log.dump();
  // Cancel in the chooser changes nothing, and the working folder never moves.
  const wxString cwd = wxGetCwd();
  button(ID_SSM_LOAD_MODEL);
  EXPECT_EQ(page().model_label->GetLabel(), "none");
  EXPECT_EQ(wxGetCwd(), cwd);
}

TEST_F(ssm_task_page_test, a_registration_needs_points_and_runs_the_iterations_shown) {
  log.clear();
  button(ID_SSM_DO_ICP);
  EXPECT_TRUE(log.has(wxLOG_Warning, "First map some points from one of the objects")) << log.dump();
  EXPECT_TRUE(port.progress_titles.empty());

  load(copy_data("model_le.ply", "knee.ply"));
  fit_model &m = model();
  std::vector<vertex3d> points, normals;
  targets_under(m, matrix16d(), &points, &normals);
  set_model_targets(m, points, normals);
  m.lad_radius_hint = 1.0;
  button(ID_SSM_DO_ICP);
  ASSERT_EQ(port.progress_titles.size(), 1u);
  EXPECT_EQ(port.progress_titles[0], "Shape model registration");
  ASSERT_EQ(port.progress_messages.size(), 10u);
  EXPECT_EQ(port.progress_messages.front(), "Iteration 0 of 10");
  EXPECT_EQ(port.progress_messages.back(), "Iteration 9 of 10");
  EXPECT_EQ(port.progress_ended, 1);
  EXPECT_EQ(m.lad_radius, 0.0); // flexibility 0

  // Flexibility 10 with a hint of 1.0; the user cancels at the fourth iteration.
  scroll(page().flexibility_slider, 10);
  port.progress_messages.clear();
  port.updates = 0;
  port.cancel_after = 3;
  button(ID_SSM_DO_ICP);
  EXPECT_DOUBLE_EQ(m.lad_radius, 0.5);
  EXPECT_EQ(m.n_fit_modes, 10);
  EXPECT_EQ(port.progress_messages.size(), 4u);
  EXPECT_EQ(port.progress_ended, 2);

  // Fitting to landmarks always starts from flexibility 0.
  button(ID_SSM_FIT_LANDMARKS);
  EXPECT_EQ(page().flexibility_slider->GetValue(), 0);
}

TEST_F(ssm_task_page_test, mapping_asks_before_overwriting_a_non_empty_object_only) {
  load(copy_data("model_le.ply", "knee.ply"));
  give_contour(1);
  raise_objects();
  contour_object *objects = res->RES_OBJECT->read(nullptr);
  const wxString name1 = objects[1].name;

  choose(page().contours_choice, 1);
  box_answer = wxID_CANCEL;
  button(ID_SSM_MAP_SURFACE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Overwrite object");
  EXPECT_EQ(boxes[0].message, "Fitted shape model will be stored in object:\n" + name1 +
                                  "\nThis object is not empty.\nSelect OK to proceed and overwrite.");
  EXPECT_EQ(boxes[0].style & (wxOK | wxCANCEL | wxICON_WARNING), wxOK | wxCANCEL | wxICON_WARNING);
  EXPECT_EQ(objects[1].name, name1); // cancelled: untouched

  // Map contours never asks.
  button(ID_SSM_MAP_CONTOURS);
  EXPECT_EQ(boxes.size(), 1u);

  // An empty object is overwritten without a question.
  choose(page().contours_choice, 2);
  box_answer = wxID_OK;
  button(ID_SSM_MAP_SURFACE);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(objects[2].name, "fitted shape model");
}

TEST_F(ssm_task_page_test, sub_structures_past_the_last_object_are_refused) {
  base_res_t::set_max_objects(user_objects);
  raise_objects();
  model().substructures.resize(3);
  res->RES_NEW_SHAPE_MODEL->write(-1, -2, -2, -2);
  EXPECT_TRUE(page().substructure_button->IsEnabled());
  choose(page().contours_choice, 198);
  log.clear();
  button(ID_SSM_INTERP_SUBSTRUCT);
  EXPECT_TRUE(log.contains("would pass the last object")) << log.dump();
  EXPECT_FALSE(log.contains("First load")) << log.dump(); // the engine never ran
  EXPECT_TRUE(boxes.empty());
  model().substructures.clear();
}

TEST_F(ssm_task_page_test, object_lists_keep_their_selection_while_valid) {
  base_res_t::set_max_objects(6);
  raise_objects();
  choose(page().points_choice, 4);
  choose(page().contours_choice, 5);
  res->RES_OBJECT->read(nullptr)[4].name = "Tibia";
  raise_objects();
  EXPECT_EQ(page().points_choice->GetSelection(), 4);
  EXPECT_EQ(page().points_choice->GetString(4), "Tibia");
  EXPECT_EQ(page().contours_choice->GetSelection(), 5);
  base_res_t::set_max_objects(5);
  raise_objects();
  EXPECT_EQ(page().points_choice->GetCount(), 5u);
  EXPECT_EQ(page().points_choice->GetSelection(), 4);
  EXPECT_EQ(page().contours_choice->GetSelection(), 0);
}

} // namespace
