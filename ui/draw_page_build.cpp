// Building the Draw page: five titled boxes of controls, each showing its resource's
// value from the start, and one row of properties per object slot in use.

#include "app/control_ids.h"
#include "app/main_frame.h"
#include "core/object_name.h"
#include "resources/res_catalogue.h"
#include "ui/draw_page.h"
#include "ui/side_page.h"
#include "views/material_bitmap.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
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

// Builds the controls of one page box into its sizer, remembering each by id.
class box_builder {
public:
  // Adds the new titled box to the outer sizer at once, so boxes stand on the page in the order
  // their builders are constructed. The page's panel must already exist.
  box_builder(MainFrame *frame, draw_page *page, wxSizer *outer, const wxString &title) : frame_(frame), page_(page) {
    box_ = new wxStaticBoxSizer(wxVERTICAL, page->panel, title);
    outer->Add(box_, 0, wxEXPAND | wxALL, 3);
  }
  // Controls are made children of the static box itself, not of the panel around it.
  wxWindow *parent() const { return box_->GetStaticBox(); }
  // Converts dialog units to pixels, so widths follow the font. Zero or less asks for the
  // toolkit's default size; otherwise the 8 only completes the pair, since the height is left at
  // -1, the default.
  wxSize width(int units) const {
    if (units <= 0) return wxDefaultSize;
    return wxSize(frame_->SizeToPixels(wxSize(units, 8)).x, -1);
  }
  // The row joins the box while still empty, and the caller fills it afterwards.
  wxBoxSizer *row() {
    auto *r = new wxBoxSizer(wxHORIZONTAL);
    box_->Add(r, 0, wxALL, 1);
    return r;
  }
  // Files a control under its id for draw_page::get and for the direct lookups below. Controls
  // made with wxID_ANY have negative ids and are left out, so a label to be changed later needs an
  // id of its own or a pointer kept by the caller. A repeated id would replace the earlier entry.
  template <class T> T *keep(T *w) {
    if (w->GetId() > 0) page_->controls[w->GetId()] = w;
    return w;
  }
  wxButton *button(wxSizer *r, int id, const wxString &label, int units) {
    return add(r, keep(new wxButton(parent(), id, label, wxDefaultPosition, width(units))));
  }
  wxStaticText *text(wxSizer *r, const wxString &label, int id = wxID_ANY) {
    return add(r, keep(new wxStaticText(parent(), id, label)));
  }
  wxCheckBox *check(wxSizer *r, int id, const wxString &label, bool value) {
    auto *c = keep(new wxCheckBox(parent(), id, label));
    c->SetValue(value);
    return add(r, c);
  }
  // An empty item list is allowed: the current object's choice is made that way and filled
  // afterwards.
  wxChoice *choice(wxSizer *r, int id, std::initializer_list<const char *> items, int units, int selection) {
    wxArrayString list;
    for (const char *s : items)
      list.Add(s);
    auto *c = keep(new wxChoice(parent(), id, wxDefaultPosition, width(units), list));
    c->SetSelection(selection);
    return add(r, c);
  }
  wxSlider *slider(wxSizer *r, int id, int value, int lo, int hi, int units, bool shows_value) {
    const long style = wxSL_HORIZONTAL | (shows_value ? wxSL_VALUE_LABEL : 0);
    return add(r, keep(new wxSlider(parent(), id, value, lo, hi, wxDefaultPosition, width(units), style)));
  }
  // Returns the control it was given, so a call can go on to set it up, as the sliders below do
  // with SetPageSize and Enable.
  template <class T> T *add(wxSizer *r, T *w) {
    r->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    return w;
  }
  wxStaticBoxSizer *box() const { return box_; }

private:
  // The builder holds plain pointers and frees nothing, so it can go out of scope at the end of
  // its block while the box stays in the page's sizer.
  MainFrame *frame_;
  draw_page *page_;
  wxStaticBoxSizer *box_;
};

} // namespace

// Averages each channel separately and drops any fraction: a face value of 240 with an object
// value of 101 gives 170.
wxColour half_way_tint(colour_t c) {
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  return wxColour((face.Red() + c.r) / 2, (face.Green() + c.g) / 2, (face.Blue() + c.b) / 2, 255);
}

// Builds the page in a fixed order: the shared state and the refresh functor, the five boxes, the
// object rows, the starting enabled state, the remaining subscriptions, and the layout last.
// Controls are made with the values read at that moment.
void MainFrame::CreateDrawTaskPage(wxNotebook *book) {
  draw = new draw_page;
  auto *panel = new side_page(book);
  draw->panel = panel;
  panel->SetScrollRate(10, 10);
  auto *outer = new wxBoxSizer(wxVERTICAL);
  book->AddPage(panel, "Draw", false);
  // Needed before the first watch or watch_flag call, since both pass it on.
  draw_proc = new pmf_functor<MainFrame>(this, &MainFrame::DrawChanged);
  // Reads a resource with the page's refresh subscribed.
  auto watch = [this](auto *r) {
    // The list is what release_draw_page later walks to unsubscribe, so each subscription is
    // recorded here as it is made.
    draw_watched.push_back(r);
    return r->read(draw_proc);
  };
  // For resources whose change matters but whose value is not needed here: it subscribes without
  // reading.
  auto watch_flag = [this](base_res_t *r) {
    draw_watched.push_back(r);
    r->add_proc(draw_proc);
  };
  const long objects = base_res_t::get_max_objects();

  {
    box_builder b(this, draw, outer, "All objects");
    wxSizer *r = b.row();
    b.button(r, ID_SURFACE_ALL, "Update", 30);
    b.button(r, ID_REVERT_ALL_SURFACE, "Revert", 30);
    b.button(r, ID_SAVE_ALL_SURFACE, "Save", 30);
    r = b.row();
    b.button(r, ID_DELETE_ALL_SURFACE, "Delete", 30);
    b.button(r, ID_RESET_ALL_SURFACE, "Reset", 30);
    b.button(r, ID_COMPACT_SURFACE, "Pack", 30);
    b.button(b.row(), ID_CREATE_CONTOURS, "Create from label data", 95);
    b.button(b.row(), ID_IMPORT_CONTOURS, "Import from data files", 95);
  }
  {
    box_builder b(this, draw, outer, "Current object");
    wxChoice *current = b.choice(b.row(), ID_CURRENT_OBJECT, {}, 95, wxNOT_FOUND);
    contour_object *records = res->RES_OBJECT->read(nullptr);
    // Names are appended in slot order, so an entry's position is the object's number.
    for (long i = 0; i < objects; ++i)
      current->Append(records[i].name);
    const long n = watch(res->CURRENT_OBJECT);
    // A current object outside the list leaves the choice with nothing selected.
    if (n >= 0 && n < (long)current->GetCount()) current->SetSelection((int)n);
    wxSizer *r = b.row();
    b.button(r, ID_SURFACE_CURRENT, "Update", 30);
    b.button(r, ID_REVERT_CURRENT_SURFACE, "Revert", 30);
    b.button(r, ID_SAVE_CURRENT_SURFACE, "Save", 30);
    r = b.row();
    b.button(r, ID_DELETE_CURRENT_SURFACE, "Delete", 30);
    b.button(r, ID_RESET_CURRENT_SURFACE, "Reset properties", 62);
    r = b.row();
    b.button(r, ID_SURFACE_FIND, "Find", 30);
    b.button(r, ID_IMPORT_SURFACE, "Import surface", 62);
    r = b.row();
    b.text(r, "Find contours:");
    // Holds the single position 1 for now, and is disabled further down.
    b.slider(r, ID_OBJECT_SLIDER, 1, 1, 1, 50, false)->SetPageSize(1);
    // This label has no id, so its pointer is kept in the page state; the three measurements after
    // it are found by their ids.
    draw->position = b.text(b.row(), "At: ---.-, ---.-, ---.- mm");
    b.text(b.row(), "Area: ---.--- mm^2", ID_OBJECT_AREA);
    b.text(b.row(), "Perimeter: ---.--- mm", ID_OBJECT_PERIMETER);
    b.text(b.row(), "Volume: ---.--- cm^3", ID_OBJECT_VOLUME);
    // Read for the subscription only.
    watch(res->RES_BUF_CURRENT_FRAME);
    // With no valid current object, the buttons are tinted from a default colour instead of
    // reading outside the records.
    const wxColour tint = half_way_tint(n >= 0 && n < objects ? records[n].colour : colour_t());
    for (int id : {ID_SURFACE_CURRENT, ID_REVERT_CURRENT_SURFACE, ID_SAVE_CURRENT_SURFACE, ID_DELETE_CURRENT_SURFACE,
                   ID_RESET_CURRENT_SURFACE, ID_SURFACE_FIND, ID_IMPORT_SURFACE})
      draw->controls[id]->SetBackgroundColour(tint);
  }
  {
    box_builder b(this, draw, outer, "Surface creation");
    wxSizer *r = b.row();
    b.text(r, "Resolution:");
    b.choice(r, ID_SURFACE_RESOLUTION, {"Uber low", "Super low", "Very low", "Low", "Medium", "High", "Very high"}, 55,
             (int)watch(res->RES_SURFACE_RESOLUTION));
    r = b.row();
    b.text(r, "Smoothing:");
    b.choice(r, ID_SURFACE_SMOOTHING, {"None", "Very low", "Low", "Medium", "High", "Very high"}, 55,
             (int)watch(res->RES_SURFACE_SMOOTHING));
    r = b.row();
    b.text(r, "Prioritise ");
    b.check(r, ID_SURFACE_CONNECT_OBJECTS, "body,", watch(res->RES_SURFACE_CONNECT_OBJECTS));
    b.check(r, ID_SURFACE_CONNECT_HOLES, "holes", watch(res->RES_SURFACE_CONNECT_HOLES));
    b.check(b.row(), ID_SURFACE_COVER, "Cover ends within data", watch(res->RES_SURFACE_COVER));
    r = b.row();
    b.text(r, "Compounding:");
    // The stored type counts from -1, and the list from 0: -1 selects "None", 0 "Maximum", 1
    // "Minimum" and 2 "Average". The depth slider is enabled only from 0 up.
    const long compound = watch(res->RES_SURFACE_COMPOUND_TYPE);
    b.choice(r, ID_SURFACE_COMPOUND, {"None", "Maximum", "Minimum", "Average"}, 45, (int)compound + 1);
    b.text(b.row(), "Compounding depth (pixels):");
    b.slider(b.row(), ID_SURFACE_THICK, (int)watch(res->RES_SURFACE_COMPOUND_THICK), -40, 40, 95, true)
        ->Enable(compound >= 0);
  }
  {
    box_builder b(this, draw, outer, "Contour creation");
    wxSizer *r = b.row();
    b.text(r, "Show ");
    const bool binary = watch(res->RES_CMAP_BINARY);
    b.check(r, ID_CMAP_BINARY, "thresholds,", binary);
    b.check(r, ID_CMAP_LABELS, "labels", watch(res->RES_CMAP_LABELS));

    // Two columns, label and control. The code below shows and hides its items by position, so the
    // order in which cells are added matters.
    auto *grid = new wxFlexGridSizer(2);
    draw->threshold_grid = grid;
    b.box()->Add(grid, 0, wxALL, 1);
    struct cell {
      const char *label;
      int id;
      long value;
    };
    const cell cells[] = {
        {"Grey:", ID_GREY_LO, watch(res->RES_CMAP_GREY_LO)},
        {"to", ID_GREY_HI, watch(res->RES_CMAP_GREY_HI)},
        {"not", ID_GREY_ANTI, watch(res->RES_CMAP_GREY_ANTI)},
        {nullptr, 0, 0},
        {"Red:", ID_RED_LO, res->RES_CMAP_RED_LO->read(nullptr)},
        {"to", ID_RED_HI, res->RES_CMAP_RED_HI->read(nullptr)},
        {"Blue:", ID_BLUE_LO, res->RES_CMAP_BLUE_LO->read(nullptr)},
        {"to", ID_BLUE_HI, res->RES_CMAP_BLUE_HI->read(nullptr)},
    };
    for (const cell &c : cells) {
      // The entry without a label stands for the units line: two texts, kept by pointer, in place
      // of a label and slider.
      if (!c.label) {
        draw->threshold_units = b.text(grid, "(??:");
        draw->threshold_values = b.text(grid, " none / none / none)");
        continue;
      }
      b.text(grid, c.label);
      b.slider(grid, c.id, (int)c.value, 0, 255, 80, true);
    }

    r = b.row();
    b.text(r, "Segment regions:");
    b.choice(r, ID_SEGMENT_TYPE, {"All", "Holes", "Body"}, 40, (int)watch(res->RES_SEGMENT_TYPE));
    r = b.row();
    b.text(r, "Every ");
    b.slider(r, ID_SEGMENT_FRAME, (int)watch(res->RES_SEGMENT_FRAME), 0, 50, 56, true);
    b.text(r, "frames");
    r = b.row();
    b.text(r, "Within ");
    b.slider(r, ID_SEGMENT_RANGE, (int)watch(res->RES_SEGMENT_RANGE), 0, 300, 61, true);
    b.text(r, "mm");
    b.check(b.row(), ID_SEGMENT_CONNECTED, "Connected regions only", watch(res->RES_SEGMENT_CONNECTED));
    r = b.row();
    b.text(r, "Look for ");
    b.check(r, ID_SEGMENT_RIDGES, "ridges,", watch(res->RES_SEGMENT_RIDGES));
    b.check(r, ID_SEGMENT_VALLEYS, "valleys", watch(res->RES_SEGMENT_VALLEYS));
    struct labelled {
      const char *label;
      int id;
      long value;
      int lo, hi;
    };
    // Each entry carries its own limits; the last starts at 1, the others at 0.
    for (const labelled &s :
         {labelled{"Join gaps of (pixels):", ID_JUMP_THRESH, watch(res->RES_JUMP_THRESH), 0, 50},
          {"Fix concavities (strength):", ID_CONCAVITY_STRENGTH, watch(res->RES_CONCAVITY_STRENGTH), 0, 100},
          {"Contour accuracy (x0.1 pixels):", ID_SIMPLIFY_THRESH, watch(res->RES_SIMPLIFY_THRESH), 0, 50},
          {"Split into objects, up to:", ID_SEGMENT_OBJECTS, watch(res->RES_SEGMENT_OBJECTS), 1, 200}}) {
      b.text(b.row(), s.label);
      b.slider(b.row(), s.id, (int)s.value, s.lo, s.hi, 90, true);
    }

    // Doppler data threshold by colour, other data by grey level.
    const bool doppler = watch(res->RES_BUF_DOPPLER);
    // Doppler data shows items 8 to 15 and other data items 0 to 5. Items 6 and 7, the units line,
    // are hidden in both cases at this stage.
    for (size_t i = 0; i < 16; ++i)
      grid->Show(i, doppler ? i >= 8 : i < 6);
    // A threshold slider is enabled only if thresholds are shown and it belongs to the kind of
    // data loaded.
    for (int id : {ID_GREY_LO, ID_GREY_HI, ID_GREY_ANTI})
      draw->controls[id]->Enable(!doppler && binary);
    for (int id : {ID_RED_LO, ID_RED_HI, ID_BLUE_LO, ID_BLUE_HI})
      draw->controls[id]->Enable(doppler && binary);
  }
  {
    box_builder b(this, draw, outer, "Object properties");
    b.check(b.row(), ID_LINK_OBJECT_PROPS, "Apply changes to all objects", false);
    // The sizer and parent are kept because rows are also made after this builder is gone.
    draw->rows_sizer = new wxBoxSizer(wxVERTICAL);
    draw->rows_parent = b.parent();
    b.box()->Add(draw->rows_sizer, 0, wxALL, 1);
  }
  // Comes after the row sizer and parent are set, which it uses, and before the loop below that
  // disables the rows' controls.
  UpdateDrawObjectList(objects);

  // Importing a surface needs both a position record and at least one frame; unlike the buttons
  // listed next, its state is decided here.
  const bool imports = res->RES_POS_REC->read(nullptr) && res->RES_BUF_FRAMES->read(nullptr) != 0;
  draw->controls[ID_IMPORT_SURFACE]->Enable(imports);
  for (int id : {ID_CREATE_CONTOURS, ID_IMPORT_CONTOURS, ID_SURFACE_FIND, ID_SURFACE_ALL, ID_SURFACE_CURRENT,
                 ID_REVERT_ALL_SURFACE, ID_REVERT_CURRENT_SURFACE, ID_SAVE_ALL_SURFACE, ID_SAVE_CURRENT_SURFACE,
                 ID_DELETE_ALL_SURFACE, ID_DELETE_CURRENT_SURFACE, ID_OBJECT_SLIDER, ID_CMAP_BINARY, ID_CMAP_LABELS})
    draw->controls[id]->Disable();
  for (draw_object_row &row : draw->rows) {
    row.opacity->Disable();
    row.cap->Disable();
  }
  object_slider_moved = surface_geometry_changed = surface_compound_changed = false;

  // The list is typed as base pointers because its members are resources of different types.
  for (base_res_t *r : std::initializer_list<base_res_t *>{
           res->SURFACE, res->RES_BUF_FRAMES, res->RES_POS_REC, res->OBJECT, res->CONT, res->RES_XSCALE,
           res->RES_YSCALE, res->RES_XTRANS, res->RES_YTRANS, res->RES_ZTRANS, res->RES_AZIMUTH, res->RES_ELEVATION,
           res->RES_ROLL, res->RES_DICOM_REDRAW, res->RES_DICOM_UNITS})
    watch_flag(r);

  panel->SetSizer(outer);
  // Sets the scrollable area from the sizer, so it comes after the sizer is installed.
  panel->FitInside();
}

// Brings the rows to the given number of slots and returns whether it did any work: false when
// there is no page or the count already matches. Growing appends rows, while shrinking clears them
// and builds the remaining ones again: from 3 to 5 adds slots 3 and 4, from 5 to 3 drops five and
// makes three.
bool MainFrame::UpdateDrawObjectList(long count) {
  if (!draw || count == (long)draw->rows.size()) return false;
  // Holds back repainting while rows come and go. The Thaw at the end must be reached, so there is
  // no return in between.
  draw->panel->Freeze();
  // Limits the rows to between 0 and 200, so -1 gives none and 250 gives 200.
  const long n = std::clamp(count, 0L, 200L);
  if (n < (long)draw->rows.size()) {
    // Rows go all at once, never one by one. Their ids are read before the sizer
    // destroys the controls.
    for (draw_object_row &row : draw->rows)
      for (int id : {row.material->GetId(), row.name->GetId(), row.opacity->GetId(), row.cap->GetId()})
        draw->controls.erase(id);
    // Passing true destroys the windows too, including the "Opacity:" labels that are recorded
    // nowhere else. The row structs then hold dead pointers, so they are cleared straight after.
    draw->rows_sizer->Clear(true);
    draw->rows.clear();
  }
  const contour_object *records = res->RES_OBJECT->read(nullptr);
  wxWindow *parent = draw->rows_parent;
  // Starts at the rows that are left: 0 after a clearing, or the first new slot when growing.
  for (long i = (long)draw->rows.size(); i < n; ++i) {
    const contour_object &o = records[i];
    draw_object_row row;
    // Remembers the material values this row's bitmap is drawn from.
    row.colour = o.colour;
    row.metallic = o.metallic;
    row.roughness = o.roughness;
    row.anisotropy = o.anisotropy;
    const wxSize button = SizeToPixels(wxSize(27, 27));
    // The swatch is as wide as the button but 8 units shorter.
    const wxSize swatch(button.x, button.y - SizeToPixels(wxSize(0, 8)).y);
    // Each id is a base plus the slot number, so the material button of slot 3 is
    // ID_OBJECT_MATERIAL_FIRST + 3. The other three controls are numbered the same way from their
    // own bases.
    row.material = new wxBitmapButton(parent, ID_OBJECT_MATERIAL_FIRST + i,
                                      create_material_bitmap(swatch, wxColour(o.colour.r, o.colour.g, o.colour.b),
                                                             o.metallic, o.roughness, o.anisotropy),
                                      wxDefaultPosition, button);
    row.name = new wxTextCtrl(parent, ID_OBJECT_NAME_FIRST + i, o.name, wxDefaultPosition,
                              wxSize(SizeToPixels(wxSize(80, 8)).x, -1), wxTE_PROCESS_ENTER);
    row.name->SetMaxLength(object_name_limit);
    // Leaving the field is handled as well as Enter, which wxTE_PROCESS_ENTER makes the field
    // report.
    row.name->Bind(wxEVT_KILL_FOCUS, &MainFrame::OnTextCtrlKillFocus, this);
    // Scales opacity to 0 to 255 and drops the fraction: 1.0 gives 255 and 0.5 gives 127.
    row.opacity = new wxSlider(parent, ID_OBJECT_OPACITY_FIRST + i, (int)(255 * o.opacity), 0, 255, wxDefaultPosition,
                               wxSize(SizeToPixels(wxSize(30, 8)).x, -1));
    row.opacity->SetPageSize(16);
    row.cap = new wxCheckBox(parent, ID_OBJECT_SOLID_FIRST + i, "Cap");
    // 22 units, unless the toolkit needs more to show the box and its label.
    row.cap->SetMinSize(wxSize(std::max(SizeToPixels(wxSize(22, 8)).x, row.cap->GetBestSize().x), -1));
    row.cap->SetValue(o.solid);

    row.sizer = new wxBoxSizer(wxHORIZONTAL);
    row.sizer->Add(row.material, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    auto *right = new wxBoxSizer(wxVERTICAL);
    right->Add(row.name, 0, wxALL, 1);
    auto *line = new wxBoxSizer(wxHORIZONTAL);
    line->Add(new wxStaticText(parent, wxID_ANY, "Opacity:"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    line->Add(row.opacity, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    line->Add(row.cap, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
    right->Add(line);
    row.sizer->Add(right);
    draw->rows_sizer->Add(row.sizer);
    // Rows are made without a box_builder, so they are entered by id here. These are the same four
    // controls whose ids are erased when rows are cleared.
    for (wxWindow *w : std::initializer_list<wxWindow *>{row.material, row.name, row.opacity, row.cap})
      draw->controls[w->GetId()] = w;
    draw->rows.push_back(row);
  }
  draw->panel->Thaw();
  return true;
}

// Unsubscribes the refresh before deleting it, so no resource is left holding a dead functor.
// Deleting the page state frees only the records, as its control pointers are plain ones and the
// windows belong to their parents. Everything is emptied or set to null, so a second call does
// nothing and UpdateDrawObjectList returns false afterwards.
void MainFrame::release_draw_page() {
  // Without the resource catalogue there is nothing to unsubscribe from, but the functor and the
  // page state are still freed.
  if (res && draw_proc)
    for (base_res_t *r : draw_watched)
      r->remove_worry(draw_proc);
  draw_watched.clear();
  delete draw_proc;
  draw_proc = nullptr;
  delete draw;
  draw = nullptr;
}
