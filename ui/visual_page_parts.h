#pragma once
// Pieces the visual pages share: centred controls, the slab rows that the Ortho and
// Reslice pages both carry (thickness, interpolation, compounding, opacity), and the
// crop-surface choices whose items point at the shared crop values.

#include <wx/gdicmn.h>
#include <wx/string.h>

class MainFrame;
class base_functor;
class wxCheckBox;
class wxChoice;
class wxRadioBox;
class wxSizer;
class wxSlider;
class wxStaticText;
class wxWindow;
class wxScrollEvent;
class trackzgrid;
struct reslice_info;

void add_centred(wxSizer *sizer, wxWindow *window, int border = 5);
wxStaticText *add_caption(wxSizer *sizer, wxWindow *page, const wxString &text, int border = 5);
// Lays a page out again and fits its scrolled area to its contents.
void refit_page(wxWindow *page);
// The widget that moves plane `plane` along its normal, with its caption, centred.
trackzgrid *add_normal_track(MainFrame &frame, wxWindow *page, wxSizer *sizer, int plane);

// The controls of a page's slab rows.
struct slab_rows {
  wxStaticText *thickness_label = nullptr, *opacity_label = nullptr;
  wxSlider *thickness_slider = nullptr, *opacity_slider = nullptr;
  wxCheckBox *linear_check = nullptr;
  wxRadioBox *compound_radio = nullptr;
};
struct slab_ids {
  int thickness, linear, compound, opacity;
};
// The thickness row and slider, the interpolation box and compounding radio box set
// from `plane`, then the opacity row and slider from RES_RESLICE_OPACITY, on which
// `proc` is registered before the opacity row.
slab_rows add_slab_rows(MainFrame &frame, wxWindow *page, wxSizer *sizer, const reslice_info &plane,
                        const slab_ids &ids, base_functor *proc);

// Slab sliders set their planes on release (or a key or click), never while dragged.
bool sets_on_release(const wxScrollEvent &event);
// The half thickness of a thickness slider position for the data now loaded.
double half_thickness_for_data(long position);
// The opacity row and slider showing RES_RESLICE_OPACITY.
void show_opacity(wxSlider *slider, wxStaticText *label);
// A page's crop list after an OBJECT or SURFACE batch: refilled, keeping the item
// chosen unless surfaces changed. True when surfaces changed: the page's planes then
// crop to none.
bool refill_crop_list(wxWindow *page, wxChoice *choice);

// The crop row ("Crop to surface: " and the choice, "(none)" alone and disabled);
// `proc` is registered on SURFACE and then OBJECT.
wxChoice *add_crop_row(MainFrame &frame, wxWindow *page, wxSizer *sizer, int id, base_functor *proc);

// Refills a crop choice from the objects with surfaces, each item's client data
// pointing at its crop value, and selects item `keep` (or "(none)"); the page is
// frozen meanwhile.
void fill_crop_surface_list(wxWindow *page, wxChoice *choice, int keep);
// The crop value an item points at; false for an item with none.
bool crop_value_of(wxChoice *choice, int item, int *value);
