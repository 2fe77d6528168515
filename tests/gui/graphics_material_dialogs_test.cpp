// The graphics and material dialogs wired to their resources: the refusals without
// shader programs, the dragged sliders, the light's landmark, the 3D view following the
// dialog, and material files loaded, saved and previewed.

#include "app/control_ids.h"
#include "control_events.h"
#include "modal_presser.h"
#include "shell_fixture.h"
#include "support/write_passes.h"
#include "ui/config_dialogs.h"
#include "view3d/outline_canvas.h"
#include "view3d/shader.h"
#include "volume/settings_file.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/statbmp.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Notes what a change procedure sees each time a batch changes what it watches.
struct batch_watcher {
  std::vector<double> ambient;
  std::vector<bool> dynamic_then;
  int redisplays = 0, dynamic_writes = 0;
  void on_ambient() {
    if (res->RES_LIGHTING_AMBIENT->changed) {
      ambient.push_back(res->RES_LIGHTING_AMBIENT->value);
      dynamic_then.push_back(res->RES_DYNAMIC_VOLUME->value);
    }
    if (res->RES_REDISPLAY_VOLUME->changed) ++redisplays;
    if (res->RES_DYNAMIC_VOLUME->changed) ++dynamic_writes;
  }
};

class settings_dialogs : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win->graphics, nullptr);
    ASSERT_NE(main_win->material, nullptr);
    settle(20); // the 3D view draws once and installs its programs
    log.clear();
  }
  void TearDown() override {
    guard.reset();
    shell_fixture::TearDown();
  }

  static graphics_dialog_controls &graphics() { return *main_win->graphics; }
  static material_dialog_controls &material() { return *main_win->material; }

  // A drag to each position in turn, then the release and the changed event.
  static void drag(wxSlider *slider, std::initializer_list<int> positions) {
    int last = slider->GetValue();
    for (int p : positions)
      scroll(slider, last = p);
    scroll(slider, last, wxEVT_SCROLL_THUMBRELEASE);
    scroll(slider, last, wxEVT_SCROLL_CHANGED);
  }
  static void command(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    main_win->GetEventHandler()->ProcessEvent(event);
  }
  static wxImage preview() { return material().preview->GetBitmap().ConvertToImage(); }
  static std::string contents(const wxString &path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Saves through "Save" with the chooser answering `chosen`.
  void save_as(const wxString &chosen) {
    if (!guard) guard = std::make_unique<port_guard>(&port);
    port.files.push_back(chosen);
    command(ID_MATERIAL_SAVE);
  }

  scripted_port port;
  std::unique_ptr<port_guard> guard;
};

} // namespace

// ---- graphics ------------------------------------------------------------------------

TEST_F(settings_dialogs, without_shader_programs_six_requests_are_refused_and_their_opposites_taken) {
  graphics_dialog_controls &g = graphics();
  // The third material name is the default shading.
  EXPECT_EQ(g.shader->GetCount(), 5u);
  EXPECT_EQ(g.shader->GetString(0), "None");
  EXPECT_EQ(g.shader->GetStringSelection(), "Cook Torrance");
  EXPECT_EQ(g.shader->GetStringSelection(), main_win->outline_win->shaders->shading_name[2]);

  shader *set = main_win->outline_win->shaders;
  const uint64_t installed = set->installed;
  if (getenv("MESA_GL_VERSION_OVERRIDE")) {
    // A driver of OpenGL 2 gives the 3D view no programs at all.
    ASSERT_EQ(installed, 0u);
  } else {
    ASSERT_NE(installed, 0u) << "the 3D view should have drawn with its programs by now";
    set->installed = 0;
  }
  const wxString requires_gl3 = " not currently available.\nThis feature requires at least OpenGL version 3.0.";
  auto refused = [&](const char *feature) {
    const bool seen = log.has(wxLOG_Warning, (feature + requires_gl3).utf8_string());
    log.clear();
    return seen;
  };

  // Each request: the warning, the resource as it was, the control as the user left it.
  choose(g.shader, 2);
  EXPECT_TRUE(refused("Shaders")) << log.dump();
  EXPECT_EQ(res->RES_SHADER->read(nullptr), 2);
  EXPECT_EQ(g.shader->GetSelection(), 2);

  scroll(g.layers, 9);
  EXPECT_TRUE(refused("Correct translucency"));
  EXPECT_EQ(res->RES_TRANSLUCENT_LAYERS->read(nullptr), 6);
  EXPECT_EQ(g.layers->GetValue(), 9);

  scroll(g.occlusion, 7);
  EXPECT_TRUE(refused("Ambient occlusion"));
  EXPECT_EQ(res->RES_OCCLUSION_RANGE->read(nullptr), 5);
  EXPECT_EQ(g.occlusion->GetValue(), 7);

  // The opposite moves are taken.
  choose(g.shader, 0);
  scroll(g.layers, 0);
  scroll(g.occlusion, 0, wxEVT_SCROLL_PAGEUP);
  tick(g.radiant, false);
  tick(g.ambient_scatter, false);
  tick(g.background_const, true);
  EXPECT_TRUE(log.entries().empty()) << log.dump();
  EXPECT_EQ(res->RES_SHADER->read(nullptr), -1);
  EXPECT_EQ(res->RES_TRANSLUCENT_LAYERS->read(nullptr), 0);
  EXPECT_EQ(res->RES_OCCLUSION_RANGE->read(nullptr), 0);
  EXPECT_FALSE(res->RES_RADIANT_SHADOWS->read(nullptr));
  EXPECT_FALSE(res->RES_AMBIENT_SCATTER->read(nullptr));
  EXPECT_TRUE(res->RES_BACKGROUND_CONST->read(nullptr));

  // And back the other way: refused again.
  tick(g.radiant, true);
  EXPECT_TRUE(refused("Radiant shadows"));
  EXPECT_FALSE(res->RES_RADIANT_SHADOWS->read(nullptr));
  EXPECT_TRUE(g.radiant->GetValue());
  tick(g.ambient_scatter, true);
  EXPECT_TRUE(refused("Ambient scatter"));
  EXPECT_FALSE(res->RES_AMBIENT_SCATTER->read(nullptr));
  EXPECT_TRUE(g.ambient_scatter->GetValue());
  tick(g.background_const, false);
  EXPECT_TRUE(refused("Varying background"));
  EXPECT_TRUE(res->RES_BACKGROUND_CONST->read(nullptr));
  EXPECT_FALSE(g.background_const->GetValue());

  // A change by another route brings the refused control back to the resource.
  res->RES_RADIANT_SHADOWS->write(true);
  res->RES_RADIANT_SHADOWS->write(false);
  EXPECT_FALSE(g.radiant->GetValue());
  set->installed = installed;
}

TEST_F(settings_dialogs, a_dragged_slider_draws_quickly_until_released) {
  batch_watcher seen;
  pmf_functor<batch_watcher> proc(&seen, &batch_watcher::on_ambient);
  for (base_res_t *r : std::initializer_list<base_res_t *>{res->RES_LIGHTING_AMBIENT, res->RES_REDISPLAY_VOLUME,
                                                           res->RES_DYNAMIC_VOLUME})
    r->add_proc(&proc);

  drag(graphics().ambient, {40, 45, 52});
  EXPECT_EQ(seen.ambient, (std::vector<double>{0.40, 0.45, 0.52}));
  EXPECT_EQ(seen.dynamic_then, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(seen.redisplays, 1);
  EXPECT_FALSE(res->RES_DYNAMIC_VOLUME->read(nullptr));

  // A click beside the thumb writes without the quick drawing.
  seen = batch_watcher();
  scroll(graphics().ambient, 42, wxEVT_SCROLL_PAGEUP);
  scroll(graphics().ambient, 42, wxEVT_SCROLL_CHANGED);
  EXPECT_EQ(seen.ambient, std::vector<double>{0.42});
  EXPECT_EQ(seen.redisplays, 0);
  EXPECT_EQ(seen.dynamic_writes, 0);

  // Positions that truncation would lose stay where they were put.
  for (int p : {29, 57, 58}) {
    drag(graphics().ambient, {p});
    EXPECT_EQ(graphics().ambient->GetValue(), p);
    EXPECT_DOUBLE_EQ(res->RES_LIGHTING_AMBIENT->read(nullptr), p / 100.0);
  }
  for (base_res_t *r : std::initializer_list<base_res_t *>{res->RES_LIGHTING_AMBIENT, res->RES_REDISPLAY_VOLUME,
                                                           res->RES_DYNAMIC_VOLUME})
    r->remove_worry(&proc);

  // Each light slider writes its own scale.
  drag(graphics().left_right, {150});
  EXPECT_DOUBLE_EQ(res->RES_LIGHTING_LEFT_RIGHT->read(nullptr), 0.5);
  drag(graphics().up_down, {75});
  EXPECT_DOUBLE_EQ(res->RES_LIGHTING_UP_DOWN->read(nullptr), 0.5);
  drag(graphics().focus_depth, {20});
  EXPECT_DOUBLE_EQ(res->RES_FOCUS_DEPTH->read(nullptr), 0.2);
  drag(graphics().brightness, {33});
  EXPECT_EQ(res->RES_VOLUME_BRIGHTNESS->read(nullptr), 33);

  // A settings file moves the sliders, the dialog hidden or not.
  const wxString settings = path("light.ini");
  std::ofstream(settings.utf8_string()) << "RES_LIGHTING_LEFT_RIGHT 0.25\nRES_LIGHTING_UP_DOWN -1\n";
  ASSERT_TRUE(open_settings_file(settings));
  EXPECT_EQ(graphics().left_right->GetValue(), 125);
  EXPECT_EQ(graphics().up_down->GetValue(), 0);
}

TEST_F(settings_dialogs, the_light_is_fixed_at_a_listed_landmark) {
  wxChoice *choice = graphics().landmark;
  ASSERT_EQ(choice->GetCount(), 1u);
  EXPECT_EQ(choice->GetString(0), "(none)");
  EXPECT_FALSE(choice->IsEnabled());

  landmarks &marks = *res->RES_LANDMARKS->read(nullptr);
  marks.add(vertex3d(1, 0, 0), "Fid", LMARK_FIDUCIAL);
  res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(choice->GetCount(), 1u);
  EXPECT_FALSE(choice->IsEnabled());

  marks.add(vertex3d(2, 0, 0), "Apex", LMARK_DATA);
  marks.add(vertex3d(3, 0, 0), vertex3d(0, 0, 1), 4, "Tip");
  marks.add(vertex3d(4, 0, 0), 0, 5); // spine
  res->LANDMARK->write_no_changeprocs(-1, -2, -2, -2);
  base_res_t::make_pending_writes_happen();
  ASSERT_EQ(choice->GetCount(), 3u);
  EXPECT_EQ(choice->GetString(1), "Apex");
  EXPECT_EQ(choice->GetString(2), "4:Tip");
  EXPECT_TRUE(choice->IsEnabled());

  const struct {
    const char *name;
    int selection;
  } cases[] = {{"4:Tip", 2}, {"Apex", 1}, {"??", 0}, {"Fid", 0}, {"Nothing", 0}};
  for (const auto &c : cases) {
    res->RES_LIGHTING_LANDMARK->write(c.name);
    EXPECT_EQ(choice->GetSelection(), c.selection) << c.name;
  }
  choose(choice, 2);
  EXPECT_EQ(res->RES_LIGHTING_LANDMARK->read(nullptr), "4:Tip");
  choose(choice, 0);
  EXPECT_EQ(res->RES_LIGHTING_LANDMARK->read(nullptr), "??");
}

TEST_F(settings_dialogs, the_3d_view_follows_the_dialog) {
  graphics_dialog_controls &g = graphics();
  pick(g.background, wxColour(200, 30, 40));
  EXPECT_EQ(res->RES_BACKGROUND->read(nullptr), "#C81E28");
  tick(g.background_const, true);
  settle(10);
  const wxString shot = path("view.png");
  ASSERT_TRUE(dump_picture(main_win->outline_win, shot, wxBITMAP_TYPE_PNG));
  wxImage image(shot, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(image.IsOk());
  const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
  EXPECT_EQ(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)), wxColour(200, 30, 40));

  const bool programs = main_win->shader_programs_installed();
  choose(g.shader, 0);
  EXPECT_FALSE(main_win->outline_win->view.use_shaders);
  choose(g.shader, 2);
  EXPECT_EQ(main_win->outline_win->view.use_shaders, programs);
  EXPECT_EQ(res->RES_SHADER->read(nullptr), programs ? 1 : -1);
}

// ---- material ------------------------------------------------------------------------

TEST_F(settings_dialogs, a_material_file_chosen_loads_and_stays_chosen_until_edited) {
  material_dialog_controls &m = material();
  // The blank item, then the shipped materials in order.
  ASSERT_GE(m.choice->GetCount(), 4u);
  EXPECT_EQ(m.choice->GetString(0), " ");
  EXPECT_EQ(m.choice->GetSelection(), 0);
  const int gold = m.choice->FindString("Gold");
  ASSERT_NE(gold, wxNOT_FOUND);
  for (unsigned i = 2; i < m.choice->GetCount(); ++i)
    EXPECT_LT(m.choice->GetString(i - 1), m.choice->GetString(i));

  choose(m.choice, gold);
  EXPECT_EQ(res->RES_MATERIAL_COLOUR->read(nullptr), "#ffc85a");
  EXPECT_DOUBLE_EQ(res->RES_MATERIAL_ROUGHNESS->read(nullptr), 0.25);
  EXPECT_DOUBLE_EQ(res->RES_MATERIAL_METALLIC->read(nullptr), 1.0);
  EXPECT_EQ(m.choice->GetSelection(), gold);
  EXPECT_EQ(m.roughness->GetValue(), 64);
  EXPECT_EQ(m.metallic->GetValue(), 255);
  EXPECT_EQ(m.colour->GetColour(), wxColour(0xff, 0xc8, 0x5a));

  // The same file again changes nothing; a slider then still shows the blank item.
  choose(m.choice, gold);
  scroll(m.anisotropy, 100);
  EXPECT_DOUBLE_EQ(res->RES_MATERIAL_ANISOTROPY->read(nullptr), 100 / 255.0);
  EXPECT_EQ(m.choice->GetSelection(), 0);
  choose(m.choice, 0); // the blank item loads nothing
  EXPECT_DOUBLE_EQ(res->RES_MATERIAL_ANISOTROPY->read(nullptr), 100 / 255.0);
}

TEST_F(settings_dialogs, a_saved_material_joins_the_choice_and_a_spoilt_one_applies_nothing) {
  material_dialog_controls &m = material();
  // Started with "dir=", the user's folder is not there yet: "Save" makes it before
  // the chooser opens in it.
  const wxString own = res->RES_CONFIG_DIR->read(nullptr) + "/materials";
  ASSERT_FALSE(wxDirExists(own));
  const wxString bad = own + "/Tissue.ini";
  res->RES_MATERIAL_ROUGHNESS->write(0.3);
  save_as(own + "/Tissue"); // refused: a shipped name
  EXPECT_EQ(port.chooser_dirs.back(), own);
  EXPECT_TRUE(wxDirExists(own));
  EXPECT_TRUE(log.has(wxLOG_Warning, "Can't use the same name for material file\nas one of the default files.\n"))
      << log.dump();
  EXPECT_FALSE(wxFileExists(bad));

  save_as(own + "/mine");
  ASSERT_TRUE(wxFileExists(own + "/mine.ini"));
  EXPECT_EQ(m.choice->GetStringSelection(), "mine");
  EXPECT_EQ(contents(own + "/mine.ini"), "RES_MATERIAL_ROUGHNESS 0.300000\nRES_MATERIAL_METALLIC 0.000000\n"
                                         "RES_MATERIAL_ANISOTROPY 0.000000\nRES_MATERIAL_COLOUR #808080\n");
  const unsigned items = m.choice->GetCount();

  // Now spoil it: choosing it reports the line and the file, and applies nothing.
  std::ofstream((own + "/mine.ini").utf8_string()) << "RES_MATERIAL_COLOUR #000000\nRES_MATERIAL_ROUGHNESS rough\n";
  res->RES_MATERIAL_ROUGHNESS->write(0.7);
  log.clear();
  choose(m.choice, m.choice->FindString("mine"));
  EXPECT_TRUE(
      log.has(wxLOG_Error,
              ("Failed when reading 'RES_MATERIAL_ROUGHNESS rough' from file '" + own + "/mine.ini'").utf8_string()))
      << log.dump();
  EXPECT_DOUBLE_EQ(res->RES_MATERIAL_ROUGHNESS->read(nullptr), 0.7);
  EXPECT_EQ(res->RES_MATERIAL_COLOUR->read(nullptr), "#808080");

  // Saved again under the name without ".ini": the user is asked before it is replaced.
  port.answers.push_back(wxNO);
  save_as(own + "/mine");
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_NE(contents(own + "/mine.ini").find("rough"), std::string::npos);
  port.answers.push_back(wxYES);
  save_as(own + "/mine");
  EXPECT_EQ(contents(own + "/mine.ini").find("rough"), std::string::npos);
  EXPECT_EQ(m.choice->GetCount(), items); // replaced, not added
  EXPECT_EQ(m.choice->GetStringSelection(), "mine");
  EXPECT_EQ(port.chooser_dirs.back(), own);
}

TEST_F(settings_dialogs, the_preview_follows_the_material) {
  material_dialog_controls &m = material();
  const wxImage smooth_before = preview();
  ASSERT_TRUE(smooth_before.IsOk());
  ASSERT_GT(smooth_before.GetWidth(), 20);
  scroll(m.roughness, 0);
  const wxImage sharp = preview();
  scroll(m.roughness, 255);
  const wxImage matt = preview();
  // The highlight of the upper-right light: strong when smooth, gone when rough.
  long brighter = 0, differ = 0;
  for (int y = 0; y < sharp.GetHeight(); ++y)
    for (int x = 0; x < sharp.GetWidth(); ++x) {
      const int a = sharp.GetRed(x, y) + sharp.GetGreen(x, y) + sharp.GetBlue(x, y);
      const int b = matt.GetRed(x, y) + matt.GetGreen(x, y) + matt.GetBlue(x, y);
      brighter += a > b + 30;
      differ += a != b;
    }
  EXPECT_GT(brighter, 10);
  EXPECT_GT(differ, 100);
  pick(m.colour, wxColour(255, 0, 0));
  EXPECT_EQ(res->RES_MATERIAL_COLOUR->read(nullptr), "#FF0000");
  const wxImage red = preview();
  const int c = red.GetWidth() / 2;
  EXPECT_GT(red.GetRed(c, c), 2 * red.GetGreen(c, c));
}
