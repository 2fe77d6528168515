// The Spine page in the running main window: the table of vertebrae, the frame and
// Cobb angle the 3D view draws, the row selection, the buttons, and the export of
// the table. A picture for a person to look at: build/tests/spine_page.png.

#include "pages_fixture.h"

#include "core/atomic_file.h"
#include "core/reslice_info.h"
#include "support/command_output.h"
#include "support/file_text.h"
#include "support/scripted_port.h"
#include "view3d/outline_canvas.h"

#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <sstream>

namespace {

class spine_page : public pages_fixture {
protected:
  void SetUp() override {
    pages_fixture::SetUp();
    command(ID_VISUAL_SPINE);
    settle();
  }
  void TearDown() override {
    atomic_file_fault = nullptr;
    pages_fixture::TearDown();
  }
  static landmarks &marks() { return *res->RES_LANDMARKS->read(nullptr); }
  static void landmarks_changed() {
    res->LANDMARK->write(-2, -2, -2, -2);
    settle(2);
  }
  // The numpy case "curve": eight vertebrae in a C-curve; the automatic Cobb angle
  // numpy finds.
  static double place_curve() {
    int status = 0;
    const std::string out =
        command_output("/usr/bin/python3 " KEL_SOURCE_DIR "/tests/data/make/spine_peers.py curve", &status);
    EXPECT_EQ(status, 0) << out;
    std::istringstream in(out);
    std::string kind;
    double angle = 0;
    while (in >> kind) {
      if (kind == "L") {
        int side = 0, vertebra = 0;
        vertex3d p;
        in >> side >> vertebra >> p.x >> p.y >> p.z;
        marks().add(p, side, vertebra);
      } else if (kind == "A") {
        int upper = 0, lower = 0;
        in >> upper >> lower >> angle;
      } else {
        std::string rest;
        std::getline(in, rest);
      }
    }
    landmarks_changed();
    return angle;
  }
  static void write_file(const wxString &name, const char *text) {
    wxFFile f(name, "w");
    f.Write(text);
  }
  static wxString cell(int r, int c) { return main_win->spine_grid->GetCellValue(r, c); }
  static std::vector<std::string> file_lines(const wxString &name) {
    std::vector<std::string> out;
    std::istringstream in(slurp(name.utf8_string()));
    for (std::string l; std::getline(in, l);)
      out.push_back(l);
    return out;
  }
};

TEST_F(spine_page, the_table_and_cobb_angle_follow_the_landmarks) {
  wxGrid *grid = main_win->spine_grid;
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetNumberRows(), 22);
  EXPECT_EQ(grid->GetRowLabelValue(21), "L5");
  EXPECT_EQ(grid->GetColLabelValue(0), "Axial\nRotation\n(deg)");
  landmarks_changed();
  EXPECT_EQ(main_win->spine_lateral_ref_text->GetLabel(), "No left/right reference");
  EXPECT_EQ(main_win->spine_axial_ref_text->GetLabel(), "No centre reference");
  EXPECT_FALSE(main_win->spine_frame_valid);

  const double angle = place_curve();
  EXPECT_TRUE(main_win->spine_frame_valid);
  EXPECT_EQ(main_win->spine_lateral_ref_text->GetLabel(), "Using T6 as lateral and centre reference");
  const wxString cobb = main_win->spine_cobb_text->GetLabel();
  double shown = 0;
  ASSERT_EQ(std::sscanf(cobb.utf8_string().c_str(), "Cobb angle is %lf deg (auto)", &shown), 1) << cobb;
  EXPECT_NEAR(shown, angle, 0.05);
  EXPECT_GE(main_win->cobb_upper, 0);
  // Cells hold their values in full; rows not marked sit on the button face.
  EXPECT_EQ(cell(5, 2), wxString::Format("%.8lf", main_win->spine_values[5][2]));
  EXPECT_NE(main_win->spine_values[5][2], 0);
  EXPECT_EQ(cell(0, 0), "0.00000000");
  EXPECT_EQ(grid->GetCellBackgroundColour(0, 0), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  EXPECT_EQ(grid->GetCellBackgroundColour(5, 0), grid->GetDefaultCellBackgroundColour());
  settle(20);
  const wxImage shot = screen_picture("spine_page.png");
  EXPECT_TRUE(shot.IsOk());

  // Two rows chosen in the grid, either way round, give one angle.
  wxString texts[2];
  int k = 0;
  for (std::pair<int, int> rows : {std::pair{5, 8}, std::pair{8, 5}}) {
    grid->ClearSelection();
    grid->SelectRow(rows.first, true);
    grid->SelectRow(rows.second, true);
    wxGridRangeSelectEvent e(ID_SPINE_CLICK_GRID, wxEVT_GRID_RANGE_SELECTED, grid, wxGridCellCoords(0, 0),
                             wxGridCellCoords(0, 0));
    main_win->GetEventHandler()->ProcessEvent(e);
    settle(2);
    texts[k++] = main_win->spine_cobb_text->GetLabel();
    EXPECT_EQ(main_win->cobb_upper, 5);
    EXPECT_EQ(main_win->cobb_lower, 8);
  }
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_NE(texts[0], cobb);
  // Clearing the selection goes back to the ends found automatically.
  grid->ClearSelection();
  settle(2);
  EXPECT_EQ(main_win->spine_cobb_text->GetLabel(), cobb);

  // All landmarks gone: zeros, the Cobb text kept.
  grid->SelectRow(5, true);
  grid->SelectRow(8, true);
  landmarks_changed();
  EXPECT_EQ(main_win->spine_cobb_text->GetLabel(), texts[0]);
  marks().clear();
  landmarks_changed();
  EXPECT_EQ(main_win->spine_cobb_text->GetLabel(), texts[0]);
  EXPECT_EQ(cell(5, 2), "0.00000000");
  EXPECT_EQ(grid->GetCellBackgroundColour(5, 0), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
}

TEST_F(spine_page, the_buttons_flip_the_plane_and_turn_the_3d_view) {
  reslice_info &plane = res->RES_RESLICE->value[3];
  const vertex3d n = plane.normal;
  button(ID_SPINE_FLIP);
  EXPECT_EQ(plane.normal, -n);
  // Without a frame, or with only C7 marked (zero axial and dorsal axes), the view stays.
  vertex3d z0, x0, z, x;
  main_win->outline_win->get_viewpoint(&z0, &x0);
  button(ID_SPINE_3D_ALIGN);
  marks().add(vertex3d(-1, 0, 0), 0, 4);
  marks().add(vertex3d(0, 0, -1), 1, 4);
  marks().add(vertex3d(1, 0, 0), 2, 4);
  landmarks_changed();
  EXPECT_TRUE(main_win->spine_frame_valid);
  EXPECT_EQ(main_win->spine_lateral_ref_text->GetLabel(), "Using C7 as lateral and centre reference");
  EXPECT_EQ(main_win->spine_axial_ref_text->GetLabel(), "Using C7 as axial reference");
  button(ID_SPINE_3D_ALIGN);
  main_win->outline_win->get_viewpoint(&z, &x);
  EXPECT_EQ(z, z0);
  EXPECT_EQ(x, x0);
  // With the curve the view turns to the coronal plane of the spine.
  marks().clear();
  place_curve();
  button(ID_SPINE_3D_ALIGN);
  main_win->outline_win->get_viewpoint(&z, &x);
  EXPECT_NEAR(x.dot(main_win->spine_lateral_axis), 1, 1e-9);
  EXPECT_NEAR(z.dot(main_win->spine_dorsal_axis.norm()), 1, 1e-6);
  // The names switch.
  const bool names = res->RES_SPINE_DISP_LANDMARK_NAMES->read(nullptr);
  wxCommandEvent e(wxEVT_CHECKBOX, ID_SPINE_DISP_LANDMARK_NAMES);
  e.SetInt(!names);
  main_win->GetEventHandler()->ProcessEvent(e);
  EXPECT_EQ(res->RES_SPINE_DISP_LANDMARK_NAMES->read(nullptr), !names);
}

TEST_F(spine_page, the_table_is_exported_whole_under_the_completed_name) {
  place_curve();
  scripted_port port;
  port_guard guard(&port);
  port.files = {path("spine"), path("spine.dat"), path("spine")};
  port.filters = {1, 0, 1};
  button(ID_SPINE_DATA_SAVE);
  EXPECT_EQ(port.chooser_messages.at(0), "Export data as");
  const std::vector<std::string> l = file_lines(path("spine.txt"));
  ASSERT_EQ(l.size(), 24u);
  EXPECT_EQ(slurp(path("spine.txt").utf8_string()).back(), '\n');
  EXPECT_TRUE(l[0].starts_with("Vertebra, Left Lamina x (mm), "));
  EXPECT_EQ(l[1], "Reference, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0");
  landmarks::const_iterator left;
  ASSERT_TRUE(marks().find(0, 5, &left));
  EXPECT_TRUE(l[7].starts_with(
      wxString::Format("T1, %.8lf, %.8lf, %.8lf, ", left->position.x * 10, left->position.y * 10, left->position.z * 10)
          .utf8_string()))
      << l[7];
  EXPECT_TRUE(l[7].ends_with(wxString::Format(", %.8lf, 1", main_win->spine_values[5][3]).utf8_string())) << l[7];
  button(ID_SPINE_DATA_SAVE);
  EXPECT_EQ(file_lines(path("spine.dat")).size(), 24u);
  EXPECT_FALSE(wxFileName::Exists(path("spine.dat.csv")));
  // The completed name exists: asked first; no leaves the old table.
  write_file(path("spine.txt"), "old\n");
  port.answers = {wxNO};
  button(ID_SPINE_DATA_SAVE);
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_NE(port.questions[0].Find("spine.txt"), wxNOT_FOUND);
  EXPECT_EQ(slurp(path("spine.txt").utf8_string()), "old\n");
  // A second export replaces the first; a failed one keeps it and says so.
  port.files = {path("spine.txt"), path("spine.txt")};
  port.filters = {1, 1};
  button(ID_SPINE_DATA_SAVE);
  EXPECT_EQ(file_lines(path("spine.txt")).size(), 24u);
  write_file(path("spine.txt"), "kept\n");
  atomic_file_fault = [](atomic_step step, const wxString &) { return step == atomic_step::write; };
  button(ID_SPINE_DATA_SAVE);
  atomic_file_fault = nullptr;
  EXPECT_EQ(slurp(path("spine.txt").utf8_string()), "kept\n");
  EXPECT_TRUE(log.has(
      wxLOG_Error, ("Error writing spine table file '" + path("spine.txt") + "': Input/output error.\n").utf8_string()))
      << log.dump();
}

} // namespace
