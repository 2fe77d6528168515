// The toolbar with its icons in three sizes, and the seven tool cursors.

#include "app/logic/shell_logic.h"
#include "app/main_frame.h"
#include "app/toolbar_images.h"
#include "resources/res_catalogue.h"
#include "view3d/outline_canvas.h"
#include "views/centre_canvas.h"
#include "views/corner_canvas.h"
#include "views/review_canvas.h"
#include "volume/image_toolkit.h"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

namespace {

// Icon slots by role.
enum icon_slot {
  // These numbers index toolbar_bitmaps and the first dimension of toolbar_pngs, so they must
  // follow the order of that table. The gaps at 0, 1, 12, 13, 22 and 23 are slots without a role
  // here, though LoadToolbarIcons still decodes them.
  SLOT_CLEAR = 2,
  SLOT_PLAY = 3,
  SLOT_PAUSE = 4,
  SLOT_ROTATE = 5,
  SLOT_SELECT = 6,
  SLOT_MARK = 7,
  SLOT_DRAW = 8,
  SLOT_MEASURE = 9,
  SLOT_ERASE = 10,
  SLOT_ZOOM = 11,
  SLOT_ZOOM_LOCK = 14,
  SLOT_INVERT = 15,
  SLOT_OUT_SINGLE = 16,
  SLOT_OUT_ALL = 17,
  SLOT_SEE_DRAW = 18,
  SLOT_SEE_DRAW_LOCKED = 19,
  SLOT_SEE_MARK = 20,
  SLOT_SEE_MARK_LOCKED = 21,
  SLOT_DRAW_CURRENT = 24,
  SLOT_ERASE_CURRENT = 25,
  SLOT_SEE_INFO = 26,
};

// Decodes one embedded image. The PNG handler must already be registered, which is why
// LoadToolbarIcons installs the handlers before its loop.
wxBitmap decode_png(const embedded_png &png) {
  // The stream reads the embedded bytes in place; the image is fully decoded when its constructor
  // returns, so the stream may end with this function.
  wxMemoryInputStream in(png.data, png.size);
  wxImage image(in, wxBITMAP_TYPE_PNG);
  return wxBitmap(image);
}

} // namespace

// Serves both the first build and a later change of size. On the first build the bar has no tools
// yet, so only the bitmaps, the bitmap size and the separation are set; later the existing tools
// also get new icons.
void MainFrame::LoadToolbarIcons(int size) {
  // The window width takes part in the choice as well as the requested size. The result pairs the
  // index into the image table with the matching pixel size, and the two must be used together.
  const icon_choice choice = choose_icon_size(size, GetSize().x);
  install_image_handlers();
  for (int slot = 0; slot < TOOLBAR_ICON_COUNT; ++slot)
    toolbar_bitmaps[slot] = decode_png(toolbar_pngs[slot][choice.size_index]);
  // The bitmaps are already loaded at this point, so they are ready even when there is no toolbar.
  if (!tool_bar) return;
  tool_bar->SetToolBitmapSize(wxSize(choice.pixels, choice.pixels));
  tool_bar->SetToolSeparation(22);

  // The Draw and Erase tools and the display switches keep the variant of their icon
  // that their resource selects (read here, not watched).
  const bool just_current = res->RES_TOOL_JUST_CURRENT->read(nullptr);
  // Play is left out of this table because its icon depends on whether the button is down, not on
  // a resource.
  const struct {
    int id;
    int slot;
  } tools[] = {{ID_CLEAR_RECORD, SLOT_CLEAR},
               {ID_TOOL_DRAG, SLOT_ROTATE},
               {ID_TOOL_SELECT, SLOT_SELECT},
               {ID_TOOL_MARK, SLOT_MARK},
               {ID_TOOL_DRAW, just_current ? SLOT_DRAW_CURRENT : SLOT_DRAW},
               {ID_TOOL_MEASURE, SLOT_MEASURE},
               {ID_TOOL_ERASE, just_current ? SLOT_ERASE_CURRENT : SLOT_ERASE},
               {ID_TOOL_ZOOM, SLOT_ZOOM},
               {ID_LOCK_ZOOM, SLOT_ZOOM_LOCK},
               {ID_BSCAN_INVERT, SLOT_INVERT},
               {ID_SEE_INFO, SLOT_SEE_INFO},
               {ID_SEE_OUTLINES, res->RES_SEE_OUTLINES->read(nullptr) == 2 ? SLOT_OUT_ALL : SLOT_OUT_SINGLE},
               {ID_SEE_MARK, res->RES_SEE_MARK_LOCKED->read(nullptr) > 0 ? SLOT_SEE_MARK_LOCKED : SLOT_SEE_MARK},
               {ID_SEE_DRAW, res->RES_SEE_DRAW_LOCKED->read(nullptr) > 0 ? SLOT_SEE_DRAW_LOCKED : SLOT_SEE_DRAW}};
  for (const auto &t : tools)
    if (tool_bar->FindById(t.id)) tool_bar->SetToolNormalBitmap(t.id, toolbar_bitmaps[t.slot]);
  // A pressed Play button shows the pause icon, as OnPlayPause does. The tool's presence also
  // shows that the bar has been filled, so the layout is redone only then; on the first build
  // build_toolbar calls Realize itself.
  if (tool_bar->FindById(ID_PLAY_PAUSE)) {
    tool_bar->SetToolNormalBitmap(ID_PLAY_PAUSE,
                                  toolbar_bitmaps[tool_bar->GetToolState(ID_PLAY_PAUSE) ? SLOT_PAUSE : SLOT_PLAY]);
    tool_bar->Realize();
    tool_bar->Refresh();
    tool_bar->Update();
  }
}

// The order matters: the bar is created first so that its bitmap size can be set, the icons are
// loaded before add copies them into tools, and states are set once the tools exist.
void MainFrame::build_toolbar() {
  tool_bar = CreateToolBar(wxTB_DOCKABLE, wxID_ANY, wxToolBarNameStr);
  LoadToolbarIcons(res->RES_ICON_SIZE->read(nullptr));
  // The short help is left empty and the description goes in as the long help, which wxWidgets
  // shows in the status bar.
  auto add = [&](int id, const char *label, wxItemKind kind, const char *long_help, int slot) {
    tool_bar->AddTool(id, label, toolbar_bitmaps[slot], wxNullBitmap, kind, "", long_help);
  };
  add(ID_CLEAR_RECORD, "Rewind", wxITEM_NORMAL, "Rewind recorded data", SLOT_CLEAR);
  add(ID_PLAY_PAUSE, "Play", wxITEM_CHECK, "Play/Pause recorded data", SLOT_PLAY);
  tool_bar->AddSeparator();
  // The fixed width of 180 and the no-autoresize style keep the neighbouring tools in place when
  // the text changes during playback.
  info_label = new wxStaticText(tool_bar, wxID_ANY, UpdateMainInfoLab(0.0, 0), wxDefaultPosition, wxSize(180, -1),
                                wxST_NO_AUTORESIZE);
  tool_bar->AddControl(info_label);
  tool_bar->AddSeparator();
  tool_bar->AddControl(new wxStaticText(tool_bar, wxID_ANY, "Tool: "));
  // The seven tools from Drag to Drag zoom are check items, not a radio group: OnToggleTool
  // releases the others itself and reads the button state to recognise a second press.
  add(ID_TOOL_DRAG, "Drag", wxITEM_CHECK, "Rotation of 3D data or windowing of 16-bit image data", SLOT_ROTATE);
  add(ID_TOOL_SELECT, "Select", wxITEM_CHECK, "Select a region for processing", SLOT_SELECT);
  add(ID_TOOL_MARK, "Mark", wxITEM_CHECK, "Mark locations in the windows", SLOT_MARK);
  add(ID_TOOL_DRAW, "Draw", wxITEM_CHECK, "Outline features in the review window", SLOT_DRAW);
  add(ID_TOOL_MEASURE, "Measure", wxITEM_CHECK, "Measure lengths in the review window", SLOT_MEASURE);
  add(ID_TOOL_ERASE, "Erase", wxITEM_CHECK, "Erase components in the windows", SLOT_ERASE);
  add(ID_TOOL_ZOOM, "Drag zoom", wxITEM_CHECK, "Click and drag to zoom the windows", SLOT_ZOOM);
  add(ID_LOCK_ZOOM, "Lock zoom", wxITEM_CHECK, "Do not adjust zoom for window size", SLOT_ZOOM_LOCK);
  tool_bar->AddSeparator();
  tool_bar->AddControl(new wxStaticText(tool_bar, wxID_ANY, "Display: "));
  add(ID_BSCAN_INVERT, "Invert image", wxITEM_CHECK, "Flip the image vertically in the review window", SLOT_INVERT);
  add(ID_SEE_OUTLINES, "Display frames", wxITEM_CHECK, "Display outlines in the 3D and reslice windows",
      SLOT_OUT_SINGLE);
  add(ID_SEE_INFO, "Display annotations", wxITEM_CHECK,
      "Display overlayed annotations and other information in all windows", SLOT_SEE_INFO);
  add(ID_SEE_MARK, "Display landmarks", wxITEM_CHECK, "Display landmarks in all windows", SLOT_SEE_MARK);
  add(ID_SEE_DRAW, "Display objects", wxITEM_CHECK, "Display any contours or surfaces in all windows", SLOT_SEE_DRAW);
  tool_bar->AddSeparator();
  tool_bar->Realize();

  // ToggleTool sends no event, so this only presses the button and leaves RES_TOOL unwritten. It
  // matches the rotate cursor that make_cursors gives the views.
  tool_bar->ToggleTool(ID_TOOL_DRAG, true);
  // While these two are disabled, ClickClearRecord and ClickPlayPause return without doing
  // anything.
  tool_bar->EnableTool(ID_CLEAR_RECORD, false);
  tool_bar->EnableTool(ID_PLAY_PAUSE, false);
  tool_bar->ToggleTool(ID_BSCAN_INVERT, watch(res->RES_INVERT_BSCAN));
  tool_bar->ToggleTool(ID_SEE_INFO, watch(res->RES_DISPLAY_COG));
  watch(res->RES_TOOL);
  watch(res->RES_CURRENT_TASK_PAGE);
  tool_bar->ToggleTool(ID_LOCK_ZOOM, watch(res->RES_LOCK_ZOOM));
  watch(res->RES_SEE_OUTLINES);
  watch(res->RES_SEE_MARK_LOCKED);
  watch(res->RES_SEE_DRAW_LOCKED);
  watch(res->RES_SEE_SSM_LOCKED);
  // These calls come after Realize and the watches, since the switches were added above with their
  // single or unlocked icons whatever the resources hold.
  SetSeeOutlines();
  SetSeeDraw();
  SetSeeMark();
  SetSeeSSM();
}

// The four views must exist before this is called, because the loop at the end uses their pointers
// without a null test, unlike the one in OnToggleTool.
void MainFrame::make_cursors() {
  auto make = [](const char *const *xpm, int hot_x, int hot_y) {
    wxImage image(xpm);
    // The hot spot has to be set on the image first, because wxCursor reads these options while it
    // is being constructed.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hot_x);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hot_y);
    return wxCursor(image);
  };
  // The two numbers are the pixel that does the pointing, counted from the top left: 0, 0 is the
  // corner of the draw glyph, while 9, 9 lies inside the select glyph.
  draw_cursor = make(glyph_draw_cursor_xpm, 0, 0);
  select_cursor = make(glyph_select_cursor_xpm, 9, 9);
  mark_cursor = make(glyph_mark_cursor_xpm, 8, 0);
  rotate_cursor = make(glyph_rotate_cursor_xpm, 3, 2);
  measure_cursor = make(glyph_measure_cursor_xpm, 7, 3);
  erase_cursor = make(glyph_erase_cursor_xpm, 2, 2);
  zoom_cursor = make(glyph_zoom_cursor_xpm, 6, 6);
  for (wxWindow *view : std::initializer_list<wxWindow *>{(wxWindow *)review_win, (wxWindow *)outline_win,
                                                          (wxWindow *)centre_win, (wxWindow *)corner_win})
    view->SetCursor(rotate_cursor);
}
