// The graphics dialog: how the 3D view draws and lights its scene. Every control shows
// one resource, which the 3D view reads when it draws; the features that need shader
// programs are refused while the 3D view has none.

#include "app/control_ids.h"
#include "app/logic/settings_dialog_rules.h"
#include "app/main_frame.h"
#include "resources/res_catalogue.h"
#include "ui/config_dialogs.h"
#include "ui/dynamic_slider.h"
#include "view3d/outline_canvas.h"
#include "view3d/shader.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/slider.h>

namespace {

// Refuses a request that needs shader programs when there are none: the warning names
// the feature, the resource keeps its value and the control what the user set.
bool refused(shader_feature feature, long requested, bool installed) {
  // An empty text from shader_refusal means the request may go ahead. The handlers call this
  // before they write, and return at once when it answers true.
  const wxString warning = shader_refusal(feature, requested, installed ? 1 : 0);
  if (warning.empty()) return false;
  // The text goes through "%s", so a percent sign in it is not read as a format.
  wxLogWarning("%s", warning);
  return true;
}

// Turns the value of RES_SHADER into an item of the shader choice. The resource counts from -1 for
// no shader and the choice from 0, so -1 gives item 0 ("None") and 3 gives item 4; a value of 4
// has no item and gives wxNOT_FOUND. OnShader does the reverse, so the two must change together.
int shader_item(long shader) { return shader >= -1 && shader <= 3 ? (int)shader + 1 : wxNOT_FOUND; }

} // namespace

// Asked anew for each request, as both the 3D view and its shader object may be absent; either
// counts as having no programs.
bool MainFrame::shader_programs_installed() const {
  return outline_win && outline_win->shaders && outline_win->shaders->installed != 0;
}

// Reads and subscribes to the resources first, then lays out the controls with the values read.
// Later changes arrive through GraphicsChanged, and the user's own through the On... handlers,
// which find their control by its ID.
void MainFrame::build_graphics_dialog() {
  graphics = new graphics_dialog_controls;
  // One callback serves all the resources watched here; GraphicsChanged tells them apart by their
  // `changed` flags.
  graphics_proc = new pmf_functor<MainFrame>(this, &MainFrame::GraphicsChanged);
  // Reading with graphics_proc both returns the value and subscribes the callback. Each resource
  // is also noted in graphics_watched, the record of what this dialog is subscribed to.
  auto watch = [this](auto *r) {
    graphics_watched.push_back(r);
    return r->read(graphics_proc);
  };
  // Subscribed in the order the refresh expects; the landmarks only raise their flag.
  const long layers = watch(res->RES_TRANSLUCENT_LAYERS);
  const double focus_range = watch(res->RES_FOCUS_RANGE), focus_depth = watch(res->RES_FOCUS_DEPTH);
  const wxString background = watch(res->RES_BACKGROUND);
  const bool background_const = watch(res->RES_BACKGROUND_CONST);
  const long shader_model = watch(res->RES_SHADER);
  const double ambient = watch(res->RES_LIGHTING_AMBIENT);
  const long occlusion = watch(res->RES_OCCLUSION_RANGE);
  const double front_side = watch(res->RES_LIGHTING_FRONT_SIDE), left_right = watch(res->RES_LIGHTING_LEFT_RIGHT),
               up_down = watch(res->RES_LIGHTING_UP_DOWN), near_far = watch(res->RES_LIGHTING_NEAR_FAR);
  // LANDMARK has no value to show, so it is subscribed without a read and entered in the record by
  // hand.
  graphics_watched.push_back(res->LANDMARK);
  res->LANDMARK->add_proc(graphics_proc);
  watch(res->RES_LIGHTING_LANDMARK);
  const bool radiant = watch(res->RES_RADIANT_SHADOWS), scatter = watch(res->RES_AMBIENT_SCATTER);
  // Read without subscribing, since GraphicsChanged does not handle the brightness.
  const long brightness = res->RES_VOLUME_BRIGHTNESS->read(nullptr);

  // "None" and four names make five items, matching the 0 to 4 of shader_item. Without a shader
  // object the names are blank, but the items keep their places.
  wxArrayString shaders;
  shaders.Add("None");
  const shader *set = outline_win ? outline_win->shaders : nullptr;
  for (int i = 0; i < 4; ++i)
    shaders.Add(set ? set->shading_name[i] : wxString());

  graphics_dialog_controls &g = *graphics;
  dialog_builder b(this, graphics_dialog);
  // A slider with a label at each end.
  auto two_ended = [&b](const char *before, int id, int position, int hi, int width, const char *after) {
    wxSizer *r = b.row();
    b.label(r, before);
    wxSlider *s = b.slider(r, id, position, 0, hi, width, 10, false);
    b.label(r, after);
    return s;
  };
  auto labelled = [&b](const char *label, int id, int position, int hi, int width, int page) {
    wxSizer *r = b.row();
    b.label(r, label);
    return b.slider(r, id, position, 0, hi, width, page, true);
  };

  b.begin_box("General settings");
  // The layers, the scattering and the brightness are whole numbers used directly as slider
  // positions; the other sliders go through slider_position with a scale.
  g.layers = labelled("Translucent layers:", ID_TRANSLUCENT_LAYERS, (int)layers, 20, 59, 1);
  // The scale given here must be the one used in OnFocusRange and in GraphicsChanged, or the
  // slider would jump to another place at the next refresh. The same holds for each scaled slider
  // below.
  g.focus_range =
      two_ended("Focus range:  large", ID_FOCUS_RANGE, slider_position(unit_slider, focus_range), 100, 38, "small");
  g.focus_depth =
      two_ended("Focus depth:  near", ID_FOCUS_DEPTH, slider_position(unit_slider, focus_depth), 100, 48, "far");
  wxSizer *r = b.row();
  b.label(r, "Background colour:");
  g.background = b.colour(r, ID_BACKGROUND_COLOUR, background, 55);
  g.background_const = b.check(b.column(), ID_BACKGROUND_CONST, "Keep background constant", background_const,
                               wxLEFT | wxRIGHT | wxBOTTOM, 10);
  r = b.row();
  b.label(r, "Graphics shader:");
  g.shader = b.choice(r, ID_SHADER, shaders, 64, shader_item(shader_model));
  b.end_box();

  b.begin_box("Lighting");
  g.ambient = labelled("Ambient: ", ID_LIGHTING_AMBIENT, slider_position(unit_slider, ambient), 100, 74, 10);
  g.occlusion = labelled("Scattering:", ID_OCCLUSION_RANGE, (int)occlusion, 20, 70, 1);
  g.front_side =
      two_ended("Balance: front", ID_LIGHTING_FRONT_SIDE, slider_position(unit_slider, front_side), 100, 42, "other");
  // The rotation slider runs to 200 where the other scaled sliders run to 100, so its range and
  // rotation_slider belong together.
  g.left_right = two_ended("Rotation:  left", ID_LIGHTING_LEFT_RIGHT, slider_position(rotation_slider, left_right), 200,
                           44, "right");
  g.up_down =
      two_ended("Position:   up", ID_LIGHTING_UP_DOWN, slider_position(half_unit_slider, up_down), 100, 44, "down");
  g.near_far =
      two_ended("Distance:   near", ID_LIGHTING_NEAR_FAR, slider_position(half_unit_slider, near_far), 100, 44, "far");
  r = b.row();
  b.label(r, "Fix light at: ");
  // Holds only "(none)" and stays disabled until GraphicsChanged fills it from the landmark store.
  g.landmark = b.choice(r, ID_LIGHTING_LANDMARK, {"(none)"}, 68, 0);
  g.landmark->Disable();
  g.brightness = labelled("Brightness:", ID_VOLUME_BRIGHT, (int)brightness, 100, 70, 10);
  // The Volume page keeps it in step with RES_VOLUME_BRIGHTNESS.
  volume_brightness_slider = g.brightness;
  // volume_proc may still be null here, in which case no subscription is made at this point.
  if (volume_proc) watch_visual(res->RES_VOLUME_BRIGHTNESS, volume_proc);
  // The two check boxes share a row because their labels read as one phrase: "Propagation ( +
  // ambient )".
  auto *shadows = new wxBoxSizer(wxHORIZONTAL);
  b.column()->Add(shadows, 0, wxTOP | wxBOTTOM, 5);
  g.radiant = b.check(shadows, ID_RADIANT_SHADOWS, " Propagation (", radiant, wxLEFT, 5);
  g.ambient_scatter = b.check(shadows, ID_AMBIENT_SCATTER, " + ambient )", scatter, wxRIGHT, 5);
  b.end_box();
}

// Brings the controls into step with the resources that changed, leaving the others as they are.
// Setting a slider, check box or choice from code sends no event in wxWidgets, so this does not
// run the handlers and write the values back.
void MainFrame::GraphicsChanged() {
  if (!graphics) return;
  graphics_dialog_controls &g = *graphics;
  resource_t &r = *res;
  if (r.RES_SHADER->changed) {
    const int item = shader_item(r.RES_SHADER->value);
    // A value without an item leaves the choice as it was; passing wxNOT_FOUND on would clear its
    // selection.
    if (item != wxNOT_FOUND) g.shader->SetSelection(item);
  }
  // The items come from the landmarks and the selection from the light's own resource, so a change
  // of either rebuilds both.
  if (r.LANDMARK->changed || r.RES_LIGHTING_LANDMARK->changed) {
    // Stands in for the store when the resource holds a null pointer, so that the list can still
    // be built.
    static const landmarks none;
    const landmarks *marks = r.RES_LANDMARKS->read(nullptr);
    const light_landmark_choice c = light_landmark_list(marks ? *marks : none, r.RES_LIGHTING_LANDMARK->read(nullptr));
    // Set replaces the items and drops the selection, so the selection has to follow it.
    g.landmark->Set(c.items);
    g.landmark->SetSelection(c.selection);
    g.landmark->Enable(c.enabled);
  }
  if (r.RES_BACKGROUND->changed) g.background->SetColour(colour_or_black(r.RES_BACKGROUND->value));
  if (r.RES_BACKGROUND_CONST->changed) g.background_const->SetValue(r.RES_BACKGROUND_CONST->value);
  // Pairs each fractional resource with its slider and scale. A new scaled slider needs a row here
  // as well as its subscription, its control and its handler.
  const struct {
    double_res_t *resource;
    wxSlider *slider;
    slider_scale scale;
  } scaled[] = {{r.RES_LIGHTING_AMBIENT, g.ambient, unit_slider},
                {r.RES_LIGHTING_FRONT_SIDE, g.front_side, unit_slider},
                {r.RES_LIGHTING_LEFT_RIGHT, g.left_right, rotation_slider},
                {r.RES_LIGHTING_UP_DOWN, g.up_down, half_unit_slider},
                {r.RES_LIGHTING_NEAR_FAR, g.near_far, half_unit_slider},
                {r.RES_FOCUS_RANGE, g.focus_range, unit_slider},
                {r.RES_FOCUS_DEPTH, g.focus_depth, unit_slider}};
  for (const auto &s : scaled)
    if (s.resource->changed) s.slider->SetValue(slider_position(s.scale, s.resource->value));
  if (r.RES_OCCLUSION_RANGE->changed) g.occlusion->SetValue((int)r.RES_OCCLUSION_RANGE->value);
  if (r.RES_TRANSLUCENT_LAYERS->changed) g.layers->SetValue((int)r.RES_TRANSLUCENT_LAYERS->value);
  if (r.RES_RADIANT_SHADOWS->changed) g.radiant->SetValue(r.RES_RADIANT_SHADOWS->value);
  if (r.RES_AMBIENT_SCATTER->changed) g.ambient_scatter->SetValue(r.RES_AMBIENT_SCATTER->value);
}

// Writes at once, without the quick drawing of the dynamic sliders. Several scroll events can
// carry the same position, so only a value that differs from the one held is written.
void MainFrame::OnTranslucentLayers(wxScrollEvent &event) {
  const long p = event.GetPosition();
  if (refused(shader_feature::translucency, p, shader_programs_installed())) return;
  if (p != res->RES_TRANSLUCENT_LAYERS->read(nullptr)) res->RES_TRANSLUCENT_LAYERS->write(p);
}

void MainFrame::OnOcclusionRange(wxScrollEvent &event) {
  // A drag spans many events, so the record of it must outlive the call. Each slider handler has
  // its own, which keeps the drag of one slider from being taken for that of another.
  static bool has_changed = false;
  const long p = event.GetPosition();
  // A refused position returns before dynamic_write, so neither the resource nor the record of the
  // drag is touched.
  if (refused(shader_feature::occlusion, p, shader_programs_installed())) return;
  dynamic_write(res->RES_OCCLUSION_RANGE, p, event, &has_changed);
}

void MainFrame::OnFocusRange(wxScrollEvent &event) {
  static bool has_changed = false;
  // The position is converted before dynamic_write compares it with the value held, so both sides
  // of that comparison are in the resource's own units.
  dynamic_write(res->RES_FOCUS_RANGE, slider_value(unit_slider, event.GetPosition()), event, &has_changed);
}

void MainFrame::OnFocusDepth(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_FOCUS_DEPTH, slider_value(unit_slider, event.GetPosition()), event, &has_changed);
}

void MainFrame::OnLightingAmbient(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_LIGHTING_AMBIENT, slider_value(unit_slider, event.GetPosition()), event, &has_changed);
}

void MainFrame::OnLightingFrontSide(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_LIGHTING_FRONT_SIDE, slider_value(unit_slider, event.GetPosition()), event, &has_changed);
}

void MainFrame::OnLightingLeftRight(wxScrollEvent &event) {
  static bool has_changed = false;
  // Positions 0 to 200 are converted with the rotation scale, as when the slider was built.
  dynamic_write(res->RES_LIGHTING_LEFT_RIGHT, slider_value(rotation_slider, event.GetPosition()), event, &has_changed);
}

void MainFrame::OnLightingUpDown(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_LIGHTING_UP_DOWN, slider_value(half_unit_slider, event.GetPosition()), event, &has_changed);
}

void MainFrame::OnLightingNearFar(wxScrollEvent &event) {
  static bool has_changed = false;
  dynamic_write(res->RES_LIGHTING_NEAR_FAR, slider_value(half_unit_slider, event.GetPosition()), event, &has_changed);
}

void MainFrame::OnVolumeBright(wxScrollEvent &event) {
  static bool has_changed = false;
  // The position is the brightness itself, without a scale; the cast gives it the resource's
  // whole-number type.
  dynamic_write(res->RES_VOLUME_BRIGHTNESS, (long)event.GetPosition(), event, &has_changed);
}

// Item 0, "None", is written as -1 and item 4 as 3. The refusal is asked with the item number, not
// with the resource's value, so "None" counts as 0 there.
void MainFrame::OnShader(wxCommandEvent &event) {
  const int n = event.GetSelection();
  if (n < 0) return;
  if (refused(shader_feature::shading, n, shader_programs_installed())) return;
  res->RES_SHADER->write((long)n - 1);
}

void MainFrame::OnLightingLandmark(wxCommandEvent &) {
  if (!graphics) return;
  // The value is worked out from the items as listed and the one selected, so it depends on the
  // list GraphicsChanged last set.
  res->RES_LIGHTING_LANDMARK->write(
      light_landmark_value(graphics->landmark->GetStrings(), graphics->landmark->GetSelection()));
}

void MainFrame::OnBackgroundColour(wxColourPickerEvent &event) {
  // The colour is kept as text in HTML form, so pure red is stored as "#FF0000".
  res->RES_BACKGROUND->write(event.GetColour().GetAsString(wxC2S_HTML_SYNTAX));
}

void MainFrame::OnBackgroundConst(wxCommandEvent &event) {
  // The tick reaches shader_refusal as 1 or 0, so the rule there sees both ticking and unticking.
  // The two shadow handlers below work alike.
  const bool ticked = event.IsChecked();
  if (refused(shader_feature::varying_background, ticked, shader_programs_installed())) return;
  res->RES_BACKGROUND_CONST->write(ticked);
}

void MainFrame::OnRadiantShadows(wxCommandEvent &event) {
  const bool ticked = event.IsChecked();
  if (refused(shader_feature::radiant_shadows, ticked, shader_programs_installed())) return;
  res->RES_RADIANT_SHADOWS->write(ticked);
}

void MainFrame::OnAmbientScatter(wxCommandEvent &event) {
  const bool ticked = event.IsChecked();
  if (refused(shader_feature::ambient_scatter, ticked, shader_programs_installed())) return;
  res->RES_AMBIENT_SCATTER->write(ticked);
}
