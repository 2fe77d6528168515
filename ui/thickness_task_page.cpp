// The Thickness task page: its construction, its change procedure and the
// presets of the measurement techniques. The page computes nothing; every
// control shows or writes one setting of the thickness group.

#include "ui/thickness_task_page.h"

#include "analysis/thickness.h"
#include "app/control_ids.h"
#include "app/logic/thickness_task_rules.h"
#include "app/main_frame.h"
#include "core/objects.h"
#include "resources/object_bookkeeping.h"
#include "resources/res_catalogue.h"
#include "surface/surface_interp.h"
#include "ui/side_page.h"
#include "ui/visual_page_parts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// Client data of the current-surface choice's entries: the object each names.
int thick_choice_none = -1;
// The entries are given the addresses of these ints, not the numbers, so the storage has to
// outlive the list. Element k holds k once object k has been listed.
int thick_choice[user_objects];

// The position in this list is what the two layer settings store and what layers_in_order
// compares, so a change of order changes the meaning of stored values.
const char *const layer_edges[5] = {"None", "Outer gap edge", "Outer edge", "Inner edge", "Inner gap edge"};

// The fitter's value of a level for its last point fit, while it holds one.
std::optional<double> fitted_value(int level) {
  // Empty without a fitter or before a fit is held, and show_level then has only the setting to go
  // by.
  const thickness *t = res->RES_THICKNESS ? res->RES_THICKNESS->read(nullptr) : nullptr;
  if (!t || !t->fitted) return std::nullopt;
  // The fitter holds one blur, so the in-plane and out-of-plane fields both show it.
  const double values[level_count] = {t->density_a, t->density_b, t->density_c, t->blur, t->blur};
  return values[level];
}

// Fills all the fields from their settings. With consult_fitter false no fitted value is offered,
// as when the page is being built.
void show_levels(thickness_task_page &p, bool consult_fitter) {
  for (int l = 0; l < level_count; ++l) {
    const level_display d =
        show_level(level_resource(l)->read(nullptr), l >= level_gauss, consult_fitter ? fitted_value(l) : std::nullopt);
    // ChangeValue sends no text event, where SetValue would. A fitted number shown here is
    // therefore not taken for one the user typed and written over the setting.
    p.levels[l]->ChangeValue(d.text);
    p.levels[l]->SetBackgroundColour(d.fitted ? *wxLIGHT_GREY : wxNullColour);
    p.levels[l]->Refresh();
  }
}

// Takes a snapshot of the object slots for the list rules, so those need not touch the resources.
// The index in the result is the object number.
std::vector<thickness_slot> thickness_slots() {
  std::vector<thickness_slot> slots(user_objects);
  const contour_object *objects = res->RES_OBJECT->read(nullptr);
  surface_interp **surfaces = res->RES_SURFACE->read(nullptr);
  // The smaller of the two limits applies. As thick_choice has user_objects elements, every object
  // number taken from these slots also fits there.
  const long count = std::min<long>(user_objects, base_res_t::get_max_objects());
  slots.resize(count);
  for (long i = 0; i < count; ++i) {
    slots[i].name = objects[i].name;
    slots[i].has_surface = surfaces[i] != nullptr;
    slots[i].has_contours = !objects[i].sets.empty();
    // The object the surface was made from, or -1 for a slot with no surface; orphaned_layers
    // works from these slots.
    slots[i].source = surfaces[i] ? surfaces[i]->get_assoc_object_no() : -1;
  }
  return slots;
}

// Rebuilds the two surface lists and the enabling that follows them; the
// layer surfaces left without their source, to be cleared.
std::vector<int> rebuild_surface_lists(MainFrame &frame, thickness_task_page &p) {
  resource_t &r = *res;
  const std::vector<thickness_slot> slots = thickness_slots();
  // This has to come before the two Clear calls: it reads the alternate selection and whether the
  // old list held more than "(none)", and both are lost once the lists are emptied.
  const thickness_lists l = rebuild_thickness_lists(
      slots, {r.RES_THICKNESS_SURF->read(nullptr), p.surface_away}, base_res_t::undoing_or_redoing(),
      p.alternate_surface->GetSelection(), p.current_surface->GetCount() > 1);
  p.current_surface->Clear();
  p.alternate_surface->Clear();
  for (size_t e = 0; e < l.current.size(); ++e) {
    // current_objects runs parallel to current. A negative number is the "(none)" entry, which
    // gets the shared thick_choice_none; object 4, say, gets the address of thick_choice[4], set
    // to 4 just before.
    const int object = l.current_objects[e];
    if (object >= 0) thick_choice[object] = object;
    p.current_surface->Append(l.current[e], object < 0 ? &thick_choice_none : &thick_choice[object]);
  }
  for (const wxString &name : l.alternate)
    p.alternate_surface->Append(name);
  // Any rebuild withdraws the conversion, and offer_fwhm_conversion has to be called again to
  // bring it back.
  p.convert_fwhm->Disable();
  p.alternate_surface->SetSelection(l.alternate_selection);
  p.current_surface->Enable(l.have_surfaces);
  if (p.no_surface->GetLabel() != l.note) {
    p.no_surface->SetLabel(l.note);
    // Wrap breaks the text the label holds at that moment, so it follows SetLabel. The width is
    // that of the parent less 20 pixels: 300 gives 280.
    p.no_surface->Wrap(p.no_surface->GetParent()->GetClientSize().GetWidth() - 20);
  }
  p.no_surface->Show(!l.note.empty());
  p.current_surface->SetSelection(l.current_selection);
  const thickness_current chosen = l.chosen();
  // Remembers the object whose surface went, which is handed back to rebuild_thickness_lists on
  // the next rebuild so that an undo or redo can restore the choice.
  p.surface_away = chosen.away;
  // Written only when the object differs, since this runs inside the page's change procedure and
  // an unchanged choice should cause no further write there.
  if (chosen.object != r.RES_THICKNESS_SURF->read(nullptr)) r.RES_THICKNESS_SURF->write(chosen.object);
  // These sliders belong to the main window, not to this page, and may not exist yet.
  for (wxSlider *s : {frame.thickness_smooth_slider, frame.thickness_smooth_fill_slider,
                      frame.thickness_outlier_reject_slider, frame.thickness_distance_reject_slider})
    if (s) s->Enable(l.have_surfaces);
  p.map_direction->Enable(l.have_surfaces);
  const long type = r.RES_THICKNESS_TYPE->read(nullptr);
  // Estimating needs both a surface and a type from 3 to 6: type 4 with a surface enables the
  // button, type 2 does not.
  p.estimate_density->Enable(l.have_surfaces && type >= 3 && type <= 6);
  p.enable_mapping(l.mapping_enabled);
  // The orphans come from the same snapshot as the lists. They are only reported here;
  // ThicknessChanged clears them and then rebuilds again.
  return orphaned_layers(slots);
}

} // namespace

// The order must match the level_ constants and thickness_task_page::levels. The level is not
// checked, so it has to lie from 0 to level_count - 1.
double_res_t *level_resource(int level) {
  double_res_t *const levels[level_count] = {res->RES_THICKNESS_A, res->RES_THICKNESS_B, res->RES_THICKNESS_C,
                                             res->RES_THICKNESS_GAUSS, res->RES_THICKNESS_RECT};
  return levels[level];
}

void thickness_task_page::enable_mapping(bool on) {
  // The map direction is not among these: rebuild_surface_lists enables it whenever there are
  // surfaces, while these follow the stricter mapping_enabled.
  for (wxWindow *w : std::initializer_list<wxWindow *>{map, compare, save, load, alternate_surface, create})
    w->Enable(on);
}

// Type 0 is "Manual"; under any other technique the call disables the button.
void thickness_task_page::offer_fwhm_conversion() { convert_fwhm->Enable(res->RES_THICKNESS_TYPE->read(nullptr) == 0); }

// Accepts any number, so callers can pass the setting as it stands: -1 for none and numbers past
// the last slot give null, as does a slot without a surface.
surface_interp *thickness_surface_of(long object) {
  if (object < 0 || object >= user_objects) return nullptr;
  return res->RES_SURFACE->read(nullptr)[object];
}

wxString thickness_value_units() {
  return value_units(res->RES_BUF_DICOM->read(nullptr), res->RES_DICOM_UNITS->read(nullptr));
}

// The setting can still name an object whose surface has gone; testing the slot turns that into -1
// as well.
long thickness_current_object() {
  const long object = res->RES_THICKNESS_SURF->read(nullptr);
  return thickness_surface_of(object) ? object : -1;
}

// Calls the task's own handler with an empty event, so a script takes the same path as the user.
// Outside a script it does nothing.
void thickness_page_forward(MainFrame &frame) {
  if (!res->RES_IN_SCRIPT->read(nullptr)) return;
  wxCommandEvent none;
  frame.OnTaskThickness(none);
}

// Each control starts from its setting, and thickness_proc is attached to the settings on the way,
// so later changes arrive in ThicknessChanged. The page ends with no current surface and the
// stored technique applied. release_thickness_task_page undoes the attachments.
void MainFrame::CreateThicknessTaskPage(wxNotebook *book) {
  thick = new thickness_task_page;
  thickness_task_page &p = *thick;
  auto *page = new side_page(book);
  p.page = page;
  page->SetScrollRate(10, 10);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  book->AddPage(page, "Thickness", false);
  // Must exist before the first call of watch, which passes it to every resource it reads.
  thickness_proc = new pmf_functor<MainFrame>(this, &MainFrame::ThicknessChanged);
  // Gives the control its starting value and ties the setting to the change procedure in one step.
  // The list entry is what lets release_thickness_task_page detach it later, so a setting read
  // with thickness_proc elsewhere would be missed.
  auto watch = [this](auto *r) {
    thickness_watched.push_back(r);
    return r->read(thickness_proc);
  };
  // Only the width is converted to pixels; the height of -1 leaves the control at its default.
  const auto width = [this](int units) { return wxSize(SizeToPixels(wxSize(units, 8)).x, -1); };
  const auto check = [&](wxWindow *parent, int id, const char *label, bool_res_t *r) {
    auto *c = new wxCheckBox(parent, id, label);
    c->SetValue(watch(r));
    return c;
  };

  sizer->Add(new wxStaticText(page, wxID_ANY, "Line length (mm):"), 0, wxALL, 5);
  p.line_slider = new wxSlider(page, ID_THICKNESS_LINE, line_slider_position(watch(res->RES_THICKNESS_LINE)), 1, 100,
                               wxDefaultPosition, width(100), wxSL_HORIZONTAL | wxSL_LABELS);
  p.line_slider->SetPageSize(1);
  sizer->Add(p.line_slider, 0, wxALL, 5);
  const long w = watch(res->RES_THICKNESS_WIDTH);
  p.width_label = new wxStaticText(page, wxID_ANY, line_width_label(w, res->RES_XSCALE->read(nullptr)));
  sizer->Add(p.width_label, 0, wxALL, 5);
  p.width_slider = new wxSlider(page, ID_THICKNESS_WIDTH, (int)w, 0, 50, wxDefaultPosition, width(100),
                                wxSL_HORIZONTAL | wxSL_LABELS);
  p.width_slider->SetPageSize(1);
  sizer->Add(p.width_slider, 0, wxALL, 5);
  p.reverse = check(page, ID_THICK_REVERSE, "Reverse line direction", res->RES_THICKNESS_REVERSE);
  sizer->Add(p.reverse, 0, wxALL, 5);
  {
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(page, wxID_ANY, "Technique:"), 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
    wxArrayString names;
    for (const char *n : technique_names())
      names.Add(n);
    p.technique = new wxChoice(page, ID_THICKNESS_TYPE, wxDefaultPosition, width(60), names);
    const long type = watch(res->RES_THICKNESS_TYPE);
    // A stored type without an entry selects nothing, since its number could lie beyond the end of
    // the list.
    p.technique->SetSelection(technique_of(type) ? (int)type : wxNOT_FOUND);
    row->Add(p.technique, 0, wxALL, 5);
    sizer->Add(row, 0, 0, 0);
  }

  auto *model = new wxStaticBoxSizer(wxVERTICAL, page, "Model parameters");
  // The controls of the group are made children of the static box, not of the page, as wxWidgets
  // advises for a wxStaticBoxSizer.
  wxWindow *box = model->GetStaticBox();
  {
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(box, wxID_ANY, "Inc:"), 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
    p.inner = check(box, ID_THICK_INNER_LAYER, "inner", res->RES_THICKNESS_INNER_LAYER);
    p.outer = check(box, ID_THICK_OUTER_LAYER, "outer", res->RES_THICKNESS_OUTER_LAYER);
    p.metal = check(box, ID_THICK_METAL, "metal", res->RES_THICKNESS_METAL);
    for (wxCheckBox *c : {p.inner, p.outer, p.metal})
      row->Add(c, 0, wxLEFT | wxTOP | wxBOTTOM, 5);
    model->Add(row, 0, 0, 0);
  }
  p.threshold = check(box, ID_THICK_THRESHOLD, "Use thresholding", res->RES_THICKNESS_THRESHOLD);
  p.fwhm = check(box, ID_THICK_FWHM, "Use local peak as density", res->RES_THICKNESS_FWHM);
  p.local_density = check(box, ID_THICK_LOCAL_DENSITY, "Use global smooth density", res->RES_THICKNESS_LOCAL_DENSITY);
  p.post_blur = check(box, ID_THICK_POST_BLUR, "Post-correct density for blur", res->RES_THICKNESS_POST_BLUR);
  p.endo_model = check(box, ID_THICK_ENDO_MODEL, "Use endocortical model", res->RES_THICKNESS_ENDO_MODEL);
  p.de_from_ac = check(box, ID_THICK_DE_FROM_AC, "Same inner/outer levels", res->RES_THICKNESS_DE_FROM_AC);
  for (wxCheckBox *c : {p.threshold, p.fwhm, p.local_density, p.post_blur, p.endo_model, p.de_from_ac})
    model->Add(c, 0, wxALL, 5);
  {
    auto *grid = new wxFlexGridSizer(2);
    const char *const labels[level_count] = {"Outer density (HU)", "Cortical density (HU)", "Inner density (HU)",
                                             "In-plane FWHM (mm)", "Out-plane FWHM (mm)"};
    for (int l = 0; l < level_count; ++l) {
      auto *label = new wxStaticText(box, wxID_ANY, labels[l]);
      // Only the three density labels are kept, because their units change with the document. The
      // two widths stay in mm.
      if (l < 3) p.density_labels[l] = label;
      grid->Add(label, 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
      // The ids are counted up from ID_THICKNESS_LEVEL_A, so the five ids must be consecutive and
      // in level order: level 3, the in-plane width, gets the first id plus 3.
      p.levels[l] =
          new wxTextCtrl(box, ID_THICKNESS_LEVEL_A + l, wxString(), wxDefaultPosition, width(28), wxTE_PROCESS_ENTER);
      // Bound on each field because focus events do not travel up to the parent window as command
      // events do.
      p.levels[l]->Bind(wxEVT_KILL_FOCUS, &MainFrame::OnTextCtrlKillFocus, this);
      // Called only to attach the procedure; the value is dropped, as show_levels fills in the
      // text at the end.
      watch(level_resource(l));
      grid->Add(p.levels[l], 0, wxALL, 5);
    }
    model->Add(grid, 0, 0, 0);
  }
  p.estimate_density =
      new wxButton(box, ID_THICKNESS_EST_DENSITY, "Estimate cortical density", wxDefaultPosition, width(100));
  p.convert_fwhm =
      new wxButton(box, ID_THICKNESS_FWHM_DENSITY, "Convert thickness from FWHM", wxDefaultPosition, width(100));
  model->Add(p.estimate_density, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 5);
  model->Add(p.convert_fwhm, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 5);
  sizer->Add(model, 0, wxALL, 3);

  auto *mapping = new wxStaticBoxSizer(wxVERTICAL, page, "Cortical thickness mapping");
  // From here box is the second group's static box. The two lambdas below capture it by reference,
  // so they put their controls into whichever box it names when they are called.
  box = mapping->GetStaticBox();
  const auto centred_row = [&](const char *label, wxWindow *control) {
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
    row->Add(control, 0, wxALL, 5);
    mapping->Add(row, 0, wxALIGN_CENTRE_HORIZONTAL, 0);
  };
  const auto button = [&](int id, const char *label) {
    auto *b = new wxButton(box, id, label, wxDefaultPosition, width(100));
    mapping->Add(b, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 5);
    return b;
  };
  p.current_surface = new wxChoice(box, ID_THICKNESS_SURFACE, wxDefaultPosition, width(48));
  centred_row("Current surface:", p.current_surface);
  p.no_surface = new wxStaticText(box, wxID_ANY, wxString());
  mapping->Add(p.no_surface, 0, wxLEFT | wxRIGHT | wxEXPAND, 5);
  p.map = button(ID_THICKNESS_SURF_FIT, "Map over current");
  {
    wxArrayString directions;
    // The index is stored as RES_THICKNESS_MAP_DIRECTION, so "Normal" is 0 and "Nearest" 3; new
    // entries belong at the end.
    for (const char *d : {"Normal", "Smoothed", "Optimal", "Nearest"})
      directions.Add(d);
    p.map_direction = new wxChoice(box, ID_THICK_SMOOTH_NORMALS, wxDefaultPosition, width(50), directions);
    p.map_direction->SetSelection((int)watch(res->RES_THICKNESS_MAP_DIRECTION));
    centred_row("Map direction:", p.map_direction);
  }
  p.compare = button(ID_THICKNESS_FROM_SURFACE, "Compare current to alternate");
  p.save = button(ID_THICKNESS_SURF_SAVE, "Save results for current");
  p.load = button(ID_THICKNESS_SURF_LOAD, "Load results to current");
  p.alternate_surface = new wxChoice(box, ID_THICKNESS_SURFACE, wxDefaultPosition, width(48));
  centred_row("Alternate surface:", p.alternate_surface);
  p.create = button(ID_THICKNESS_SURF_CREATE, "Create surface in alternate");
  {
    wxArrayString edges;
    for (const char *e : layer_edges)
      edges.Add(e);
    const auto layer_row = [&](const char *label, int id, int units, long_res_t *r) {
      auto *row = new wxBoxSizer(wxHORIZONTAL);
      row->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
      auto *c = new wxChoice(box, id, wxDefaultPosition, width(units), edges);
      c->SetSelection((int)watch(r));
      row->Add(c, 0, wxALL, 5);
      mapping->Add(row, 0, 0, 0);
      return c;
    };
    p.create_outer = layer_row("Outer layer:", ID_THICK_CREATE_OUTER, 66, res->RES_THICKNESS_CREATE_OUTER);
    p.create_inner = layer_row("Inner layer:", ID_THICK_CREATE_INNER, 68, res->RES_THICKNESS_CREATE_INNER);
  }
  p.create_caps = check(box, ID_THICK_CREATE_CAPS, "Cap layers to create solid", res->RES_THICKNESS_CREATE_CAPS);
  mapping->Add(p.create_caps, 0, wxALL, 5);
  sizer->Add(mapping, 0, wxALL, 3);

  // No control starts from these resources, so the procedure is added without a read. They go into
  // the same list so that they are detached with the rest.
  for (base_res_t *r :
       std::initializer_list<base_res_t *>{res->SURFACE, res->OBJECT, res->CONT, res->RES_BUF_FRAMES,
                                           res->RES_REDISPLAY_THICKNESS, res->RES_DICOM_UNITS, res->RES_BUF_DICOM}) {
    thickness_watched.push_back(r);
    r->add_proc(thickness_proc);
  }

  // Needs all five fields to exist, so it cannot run inside the loop that makes them.
  show_levels(p, false);
  p.current_surface->Append("(none)", &thick_choice_none);
  p.current_surface->SetSelection(0);
  p.current_surface->Disable();
  // Puts the setting in step with the lone "(none)" entry; the real list is made by
  // rebuild_surface_lists when objects, contours or surfaces change.
  res->RES_THICKNESS_SURF->write(-1L);
  for (long i = 0; i < base_res_t::get_max_objects() && i < user_objects; ++i)
    p.alternate_surface->Append(res->RES_OBJECT->read(nullptr)[i].name);
  // Selects the last entry; with an empty list the count of 0 gives -1, which is no selection.
  p.alternate_surface->SetSelection((int)p.alternate_surface->GetCount() - 1);
  p.enable_mapping(false);
  p.estimate_density->Disable();
  p.convert_fwhm->Disable();
  p.map_direction->Disable();

  page->SetSizer(sizer);
  page->Layout();
  // Sets the scrolled area from the sizer, so it has to follow SetSizer.
  page->FitInside();
  // Comes last because it enables and disables controls made above. The surface list has one entry
  // at this point, so the density estimate stays disabled.
  change_thickness_type();
}

// The procedure is detached from each resource before it is deleted, or a later change would call
// a dead object. Deleting thick frees only the struct of pointers, as the controls belong to their
// parent windows. With everything reset, a second call does nothing.
void MainFrame::release_thickness_task_page() {
  if (res && thickness_proc)
    for (base_res_t *r : thickness_watched)
      r->remove_worry(thickness_proc);
  thickness_watched.clear();
  delete thickness_proc;
  thickness_proc = nullptr;
  delete thick;
  thick = nullptr;
}

// Applies the technique that RES_THICKNESS_TYPE holds. One that writes sets the model's flags and
// levels and locks their ticks; otherwise the settings stay as they are and the ticks are
// unlocked. The page must exist, which both callers ensure.
void MainFrame::change_thickness_type() {
  thickness_task_page &p = *thick;
  const std::optional<thickness_technique> t = technique_of(res->RES_THICKNESS_TYPE->read(nullptr));
  // A value no entry shows (only a settings file can hold one) changes nothing.
  if (!t) return;
  // The first entry is "(none)", so a surface is listed only from a count of 2.
  const bool surfaces = p.current_surface->GetCount() > 1;
  if (t->writes) {
    // The order has to match that of the flags in thickness_technique, as the two are paired by
    // index.
    bool_res_t *const flags[6] = {res->RES_THICKNESS_FWHM,       res->RES_THICKNESS_POST_BLUR,
                                  res->RES_THICKNESS_THRESHOLD,  res->RES_THICKNESS_LOCAL_DENSITY,
                                  res->RES_THICKNESS_ENDO_MODEL, res->RES_THICKNESS_DE_FROM_AC};
    for (int f = 0; f < 6; ++f)
      flags[f]->write(t->flags[f]);
    // Levels the technique fits get fitted_level in place of a number; the others keep what the
    // user entered.
    for (int l = 0; l < level_count; ++l)
      if (t->fitted[l]) level_resource(l)->write(fitted_level);
    // Only a width of exactly 0 is raised, to 4; a width of 2 the user has chosen stays 2.
    if (t->widen_line && res->RES_THICKNESS_WIDTH->read(nullptr) == 0) res->RES_THICKNESS_WIDTH->write(4L);
    res->RES_THICKNESS_INNER_LAYER->write(t->layers);
    res->RES_THICKNESS_OUTER_LAYER->write(t->layers);
    res->RES_THICKNESS_METAL->write(false);
    res->RES_THICKNESS_IN_FRAME->write(false);
    for (wxCheckBox *c : p.model_checks())
      c->Disable();
    p.convert_fwhm->Disable();
  } else {
    for (wxCheckBox *c : p.model_checks())
      c->Enable();
  }
  // Done for either kind of technique, since which level fields can be typed in depends on the
  // technique alone.
  for (int l = 0; l < level_count; ++l)
    p.levels[l]->Enable(t->enabled[l]);
  p.estimate_density->Enable(t->estimate_with_surfaces && surfaces);
}

// Runs after a batch of changes and looks at each resource's changed flag, so one call can serve
// several settings. It can be entered again from inside itself, through the pending writes it
// forces, so each part has to bear being repeated.
void MainFrame::ThicknessChanged() {
  if (!thick) return;
  thickness_task_page &p = *thick;
  resource_t &r = *res;
  // Holds back repainting until Thaw near the end. Every path between them must reach Thaw, so an
  // early return added here would leave the page frozen.
  p.page->Freeze();
  if (r.RES_THICKNESS_TYPE->changed) {
    const long type = r.RES_THICKNESS_TYPE->read(nullptr);
    // The technique can also change without the choice being touched, so its selection is set from
    // the stored type before the presets are applied.
    p.technique->SetSelection(technique_of(type) ? (int)type : wxNOT_FOUND);
    change_thickness_type();
  }
  // These are the settings that call for a new point fit. The map direction, the layers to create
  // and the caps are left out, so changing them alone does not redo it.
  const bool settings =
      r.RES_THICKNESS_IN_FRAME->changed || r.RES_THICKNESS_POST_BLUR->changed || r.RES_THICKNESS_FWHM->changed ||
      r.RES_THICKNESS_THRESHOLD->changed || r.RES_THICKNESS_LOCAL_DENSITY->changed ||
      r.RES_THICKNESS_OUTER_LAYER->changed || r.RES_THICKNESS_INNER_LAYER->changed || r.RES_THICKNESS_LINE->changed ||
      r.RES_THICKNESS_A->changed || r.RES_THICKNESS_B->changed || r.RES_THICKNESS_C->changed ||
      r.RES_THICKNESS_GAUSS->changed || r.RES_THICKNESS_RECT->changed || r.RES_THICKNESS_WIDTH->changed ||
      r.RES_THICKNESS_METAL->changed || r.RES_THICKNESS_ENDO_MODEL->changed || r.RES_THICKNESS_DE_FROM_AC->changed ||
      r.RES_THICKNESS_REVERSE->changed;
  if (settings) {
    // The last point fit is redone under the new settings.
    thickness *t = r.RES_THICKNESS->read(nullptr);
    // Without a fitter, or before it has sampled anything, there is no fit to redo, but the
    // redisplay below is still raised.
    if (t && t->sampled) t->recalc();
    // Raised once a batch: the procedure runs again for the raise, and the
    // settings still read as changed then.
    if (!r.RES_REDISPLAY_THICKNESS->changed) {
      // Forces the redisplay through at once. The nested run finds RES_REDISPLAY_THICKNESS
      // changed, so it does not raise it again, and it goes on to show the levels of the new fit.
      r.RES_REDISPLAY_THICKNESS->write_no_changeprocs(-1, -2, -2, -2);
      base_res_t::make_pending_writes_happen();
    }
  }
  // The labels start out in HU and follow the document's units once it has frames; with no frames
  // they keep their last text.
  if ((r.RES_BUF_FRAMES->changed || r.RES_DICOM_UNITS->changed || r.RES_BUF_DICOM->changed) &&
      r.RES_BUF_FRAMES->read(nullptr) > 0) {
    const auto labels = level_density_labels(thickness_value_units());
    for (int i = 0; i < 3; ++i)
      p.density_labels[i]->SetLabel(labels[i]);
  }
  // The fields are refreshed on the redisplay and not directly on a change of setting, so the
  // values shown are those after the recalculation.
  if (r.RES_REDISPLAY_THICKNESS->changed) show_levels(p, true);
  if (r.OBJECT->changed || r.CONT->changed || r.SURFACE->changed) {
    // Clearing an orphaned layer changes the lists again; a slot is cleared
    // once, so a clearing that does not take (while a document is being
    // closed) cannot go round for ever.
    std::vector<int> cleared;
    // Each round clears only slots not cleared before, so the loop ends. If slot 7 is orphaned and
    // its clearing does not take, the rebuild reports 7 again, it is erased from the list and the
    // loop stops. If slot 9 has lost its source because 7 went, the next round clears 9.
    for (std::vector<int> orphans = rebuild_surface_lists(*this, p);;) {
      std::erase_if(orphans, [&](int k) { return std::find(cleared.begin(), cleared.end(), k) != cleared.end(); });
      if (orphans.empty()) break;
      for (int k : orphans)
        clear_object(false, true, true, k, -1, -1);
      // The clearing has to take effect before the lists are rebuilt, or the rebuild would still
      // see the old surfaces.
      base_res_t::make_pending_writes_happen();
      cleared.insert(cleared.end(), orphans.begin(), orphans.end());
      orphans = rebuild_surface_lists(*this, p);
    }
  }
  if (r.RES_THICKNESS_LINE->changed) p.line_slider->SetValue(line_slider_position(r.RES_THICKNESS_LINE->read(nullptr)));
  if (r.RES_THICKNESS_WIDTH->changed) {
    const long w = r.RES_THICKNESS_WIDTH->read(nullptr);
    p.width_slider->SetValue((int)w);
    p.width_label->SetLabel(line_width_label(w, r.RES_XSCALE->read(nullptr)));
  }
  // Pairs each tick with its setting; a new tick on the page needs an entry here to follow changes
  // made by a technique or a script.
  const std::pair<wxCheckBox *, bool_res_t *> checks[] = {{p.post_blur, r.RES_THICKNESS_POST_BLUR},
                                                          {p.fwhm, r.RES_THICKNESS_FWHM},
                                                          {p.reverse, r.RES_THICKNESS_REVERSE},
                                                          {p.threshold, r.RES_THICKNESS_THRESHOLD},
                                                          {p.endo_model, r.RES_THICKNESS_ENDO_MODEL},
                                                          {p.de_from_ac, r.RES_THICKNESS_DE_FROM_AC},
                                                          {p.local_density, r.RES_THICKNESS_LOCAL_DENSITY},
                                                          {p.metal, r.RES_THICKNESS_METAL},
                                                          {p.inner, r.RES_THICKNESS_INNER_LAYER},
                                                          {p.outer, r.RES_THICKNESS_OUTER_LAYER},
                                                          {p.create_caps, r.RES_THICKNESS_CREATE_CAPS}};
  // SetValue on a checkbox sends no event, so showing a setting does not set off the handler that
  // writes it.
  for (const auto &[c, resource] : checks)
    if (resource->changed) c->SetValue(resource->read(nullptr));
  if (r.RES_THICKNESS_MAP_DIRECTION->changed)
    p.map_direction->SetSelection((int)r.RES_THICKNESS_MAP_DIRECTION->read(nullptr));
  if (r.RES_THICKNESS_CREATE_INNER->changed)
    p.create_inner->SetSelection((int)r.RES_THICKNESS_CREATE_INNER->read(nullptr));
  if (r.RES_THICKNESS_CREATE_OUTER->changed)
    p.create_outer->SetSelection((int)r.RES_THICKNESS_CREATE_OUTER->read(nullptr));
  p.page->Thaw();
  // Comes last because new labels, notes and hidden text can alter the space the page needs.
  refit_page(p.page);
}
