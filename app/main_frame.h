#pragma once
// The main window: menus, toolbar, the splitter tree with the notebooks and the four
// views, the frame slider, the status bar, the configuration dialogs and the help books.

#include "app/logic/landmark_slots.h"
#include "view3d/logic/spine_display.h"
#include "views/logic/editor_host.h"
#include "views/main_window_port.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/datetime.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>

#include <functional>

class review_canvas;
class outline_canvas;
class centre_canvas;
class corner_canvas;
class trackball;
class trackgrid;
class trackzgrid;
class wxStaticText;
class wxHtmlHelpController;
class wxMenu;
class wxMenuBar;
class wxToolBar;
class wxPanel;
class wxSplitterWindow;
class wxSplitterEvent;
class wxDialog;
class wxStaticText;
class wxNotebook;
class wxSlider;
class wxCheckBox;
class wxRadioBox;
class wxChoice;
enum class changes_end;
class wxButton;
class base_functor;
class base_res_t;
#include <vector>

// Fixed control ids of the windows the shell makes (the full event table binds by them).
enum shell_ids {
  ID_FILE_CLOSE = 6000,
  ID_FILE_OPEN = 6001,
  ID_DIR_OPEN = 6002,
  ID_FILE_SAVE = 6003,
  ID_FILE_SAVEAS = 6004,
  ID_FILE_COMMENT = 6005,
  ID_SETTINGS_OPEN = 6006,
  ID_SETTINGS_SAVEAS = 6007,
  ID_SETTINGS_RESET = 6008,
  ID_FILE_EXPORT_FRAMES = 6009,
  ID_REVIEW_SAVE = 6010,
  ID_OUTLINE_SAVE = 6011,
  ID_LEFT_SAVE = 6012,
  ID_RIGHT_SAVE = 6013,
  ID_FILE_EXPORT_VOXELS = 6014,
  ID_FILE_EXPORT_DATA = 6015,
  ID_FILE_QUIT = 6016,
  ID_TASK_DRAW = 6017,
  ID_TASK_LANDMARKS = 6018,
  ID_VISUAL_BLANK = 6019,
  ID_VISUAL_ORTHO = 6020,
  ID_VISUAL_RESLICE = 6021,
  ID_TASK_PRESSURE = 6022,
  ID_VISUAL_PRESSURE = 6023,
  ID_TASK_THICKNESS = 6024,
  ID_TASK_SSM = 6025,
  ID_TASK_SCRIPT = 6026,
  ID_VISUAL_THICKNESS = 6027,
  ID_VISUAL_VOLUME = 6028,
  ID_VISUAL_PANORAMA = 6029,
  ID_TASK_SPINE = 6030,
  ID_VISUAL_SPINE = 6031,
  ID_GUI_2D = 6032,
  ID_GUI_3D = 6033,
  ID_GUI_SIZE = 6034,
  ID_GUI_LEFT = 6035,
  ID_GUI_RIGHT = 6036,
  ID_GUI_BOTH = 6037,
  ID_GUI_MOUSE = 6038,
  ID_GUI_DISPLAY = 6039,
  ID_CONFIG_POSITIONS = 6040,
  ID_CONFIG_DICOM = 6041,
  ID_CONFIG_GRAPHICS = 6042,
  ID_EDIT_EXPERT = 6043,
  ID_EDIT_UNDO_SETTINGS = 6044,
  ID_EDIT_UNDO = 6045,
  ID_EDIT_REDO = 6046,
  ID_UNDO_FIRST = 6047,
  ID_UNDO_LAST = 6086,
  ID_REDO_FIRST = 6087,
  ID_REDO_LAST = 6126,
  ID_LEFT_SPLITTER = 6127,
  ID_RIGHT_SPLITTER = 6128,
  ID_NOTE_SPLITTER = 6129,
  ID_TOPBOT_SPLITTER = 6130,
  ID_LR_SPLITTER = 6131,
  ID_CENTRE_LR_SPLITTER = 6132,
  ID_HELP_INDEX = 6133,
  ID_HELP_UPDATE = 6134,
  ID_HELP_ONLINE = 6135,
  ID_HELP_ABOUT = 6136,
  ID_TASK_NOTEBOOK = 6137,
  ID_VISUAL_NOTEBOOK = 6138,
  ID_FRAME_SLIDER = 6142,
  ID_BSCAN_INVERT = 6150,
  ID_SEE_INFO = 6151,
  ID_CLEAR_RECORD = 6258,
  ID_PLAY_PAUSE = 6259,
  ID_TOOL_DRAG = 7514,
  ID_TOOL_SELECT = 7515,
  ID_TOOL_MARK = 7516,
  ID_TOOL_DRAW = 7517,
  ID_TOOL_MEASURE = 7518,
  ID_TOOL_ERASE = 7519,
  ID_TOOL_ZOOM = 7520,
  ID_LOCK_ZOOM = 7521,
  ID_SEE_OUTLINES = 7522,
  ID_SEE_MARK = 7523,
  ID_SEE_DRAW = 7524,
  ID_SEE_SSM = 7525,
};

// The spine alignment members (spine_frame_valid, spine_centre, the three axes, the
// Cobb vertebrae and vertex) are the Spine page's results, which the 3D view draws.
class MainFrame : public wxFrame, public page_controls, public spine_alignment, public main_window_port {
public:
  MainFrame(const wchar_t *title, int x, int y, int width, int height);
  ~MainFrame() override;
  // Lays the panes out over the client area, but never smaller than the least
  // size they need: a window manager keeps the frame from getting smaller, and
  // without one the frame shows the part that fits.
  bool Layout() override;
  wxStatusBar *OnCreateStatusBar(int number, long style, wxWindowID id, const wxString &name) override;

  wxSize SizeToPixels(wxSize size);
  void LoadToolbarIcons(int size);
  wxString UpdateMainInfoLab(double rate, long frames);

  // Page, dialog and help builders.
  void CreateTaskPages(wxNotebook *book);
  void CreateDrawTaskPage(wxNotebook *book);
  void CreateSSMTaskPage(wxNotebook *book);
  void CreateLandmarksTaskPage(wxNotebook *book);
  void CreateThicknessTaskPage(wxNotebook *book);
  void CreateScriptTaskPage(wxNotebook *book);
  void CreatePressureTaskPage(wxNotebook *book);
  void CreateSpineTaskPage(wxNotebook *book);
  void CreateVisualPages(wxNotebook *book);
  void CreateConfigDialogs(wxWindow *parent);

  // The shape-model page's sliders as the frame view reads them: "Display
  // compounding:" (0 to 50, at first 0) and the search range (0 to 100, at first
  // 100); their first values while the page has not made them.

  // Command line readers and the batch script run.
  bool try_read_dorvanix_file(const wxString &name);
  bool try_read_other_file(const wxString &name);
  // A script's FILE_OPEN of its argument: whether it opened; else the reply
  // names the file, after the open has said why.
  bool open_script_argument();
  // The one question before the document's unsaved work is dropped (File >
  // Close, the program's end, an export that closes it), asked when there is
  // any: true when the user goes on.
  bool unsaved_work_may_go(changes_end end);
  void ScriptBatchRun(wxString script, wxString output);
  // The last batch run succeeded and its output was written.
  bool script_batch_ok = false;

  // Handlers.
  void main_frame_changed();

  void OnClose(wxCloseEvent &event);
  void OnMenuOpen(wxMenuEvent &event);
  void OnFileQuit(wxCommandEvent &event);
  void OnFileComment(wxCommandEvent &event);
  void OnConfigPositions(wxCommandEvent &event);
  void OnConfigDICOM(wxCommandEvent &event);
  void OnConfigGraphics(wxCommandEvent &event);
  void OnEditUndo(wxCommandEvent &event);
  void OnGUIMouse(wxCommandEvent &event);
  void OnGUIDisplay(wxCommandEvent &event);
  void OnGUI2D(wxCommandEvent &event);
  void OnGUI3D(wxCommandEvent &event);
  void OnGUISize(wxCommandEvent &event);
  void OnGUILeft(wxCommandEvent &event);
  void OnGUIRight(wxCommandEvent &event);
  void OnGUIBoth(wxCommandEvent &event);
  void OnLeftSplitterChanging(wxSplitterEvent &event);
  void OnRightSplitterChanging(wxSplitterEvent &event);
  void OnNoteSplitterChanging(wxSplitterEvent &event);
  void OnNoteSplitterChanged(wxSplitterEvent &event);
  void OnTopBotSplitterChanged(wxSplitterEvent &event);
  void OnLRSplitterChanged(wxSplitterEvent &event);
  void OnCentreLRSplitterChanged(wxSplitterEvent &event);
  void OnHelpIndex(wxCommandEvent &event);
  void OnHelpOnline(wxCommandEvent &event);
  void OnHelpUpdate(wxCommandEvent &event);
  void OnHelpAbout(wxCommandEvent &event);

#include "app/main_frame_handlers.inc"
#include "app/visual_page_members.inc"

  // The fields the shell declares.
  wxHtmlHelpController *help_controller = nullptr;
  review_canvas *review_win = nullptr;
  outline_canvas *outline_win = nullptr;
  centre_canvas *centre_win = nullptr;
  corner_canvas *corner_win = nullptr;
  // The plane widgets of the visual pages (null while their page is not built).
  trackball *reslice_trackball = nullptr;
  trackgrid *reslice_trackgrid = nullptr, *ortho_left_trackgrid = nullptr, *ortho_right_trackgrid = nullptr;
  trackzgrid *reslice_trackzgrid = nullptr, *ortho_left_trackzgrid = nullptr, *ortho_right_trackzgrid = nullptr,
             *pressure_trackzgrid = nullptr, *spine_trackzgrid = nullptr;
  // The Panorama page's verdict on the sweep.
  wxStaticText *panorama_status = nullptr;
  // The visual notebook's page windows by index (Blank included), whether or not
  // their task keeps them in the notebook.
  wxWindow *visual_page_windows[8] = {};
  // The Ortho page's controls (its left plane is 2, its right plane 1).
  wxStaticText *ortho_thickness_label = nullptr, *ortho_opacity_label = nullptr;
  wxSlider *ortho_thickness_slider = nullptr, *ortho_opacity_slider = nullptr;
  wxCheckBox *ortho_linear_check = nullptr, *ortho_invert_crop_check = nullptr;
  wxRadioBox *ortho_compound_radio = nullptr;
  wxChoice *ortho_surface_choice = nullptr;
  // The Reslice page's controls (plane 0).
  wxStaticText *reslice_thickness_label = nullptr, *reslice_opacity_label = nullptr;
  wxSlider *reslice_thickness_slider = nullptr, *reslice_opacity_slider = nullptr, *reslice_width_slider = nullptr,
           *reslice_height_slider = nullptr;
  wxCheckBox *reslice_linear_check = nullptr, *reslice_invert_crop_check = nullptr;
  wxRadioBox *reslice_compound_radio = nullptr;
  wxChoice *reslice_surface_choice = nullptr;
  wxButton *reslice_landmarks_button = nullptr;
  // The Volume page's controls (volume_page_*.cpp): settings, crop box (X low, X high,
  // Y low, ... Z high), presets and the ten transfer-function rows with the colour and
  // material each row's button was last drawn with.
  wxChoice *volume_quality_choice = nullptr, *volume_landmark_choice = nullptr, *volume_surface_choice = nullptr,
           *colour_mapping_choice = nullptr;
  wxSlider *volume_translucency_slider = nullptr, *volume_gradient_slider = nullptr, *volume_fwhm_slider = nullptr,
           *volume_clarity_slider = nullptr, *volume_wetness_slider = nullptr, *volume_radius_slider = nullptr;
  wxSlider *volume_crop_sliders[6] = {};
  // The graphics dialog's "Brightness: ", kept in step by the Volume page.
  wxSlider *volume_brightness_slider = nullptr;
  wxCheckBox *volume_crop_reslice_check = nullptr, *volume_landmark_invert_check = nullptr,
             *volume_surface_invert_check = nullptr, *volume_object_colours_check = nullptr,
             *volume_antialias_check = nullptr, *volume_use_alpha_check = nullptr;
  wxCheckBox *volume_enabled_checks[10] = {};
  wxButton *volume_material_buttons[10] = {};
  wxSlider *volume_alpha_sliders[10] = {}, *volume_data_sliders[10] = {};
  wxColour volume_button_colours[10];
  double volume_button_metallic[10] = {}, volume_button_roughness[10] = {}, volume_button_anisotropy[10] = {};
  // The Landmarks page's slots A, B and C: the landmark each holds, empty when free.
  wxString landmark_slots[3];
  // The rest of the Landmarks page (landmarks_page*.cpp, curve_panel.cpp): the checked
  // landmarks and their slots (landmark_slots follows them), the list, the slots'
  // fields and buttons, the two tables, and the curve panel with the list text of the
  // curve it shows (empty when none).
  landmark_selection landmark_choice;
  wxWindow *landmarks_page = nullptr;
  class wxCheckListBox *landmarks_list = nullptr;
  class wxTextCtrl *landmark_name_fields[3] = {};
  wxButton *landmark_delete_buttons[3] = {}, *landmark_find_buttons[3] = {};
  class wxGrid *landmark_coordinates = nullptr, *landmark_distances = nullptr;
  wxButton *export_landmarks_button = nullptr, *delete_landmarks_button = nullptr;
  wxCheckBox *snap_landmarks_check = nullptr;
  class wxListBox *curve_list = nullptr;
  class wxTextCtrl *curve_name_field = nullptr;
  wxCheckBox *curve_closed_check = nullptr;
  wxString curve_chosen;
  void LandmarksChanged();
  void DoLandmarksMeasurements();
  void CurveChanged();
  wxString help_page;
  bool closing_after_script = false;
  wxMenuBar *menu_bar = nullptr;
  wxToolBar *tool_bar = nullptr;
  wxMenu *menu_file = nullptr, *menu_task = nullptr, *menu_visual = nullptr, *menu_configure = nullptr,
         *menu_view = nullptr, *menu_help = nullptr, *menu_edit = nullptr, *menu_undo = nullptr, *menu_redo = nullptr;
  wxPanel *right_panel = nullptr;
  wxWindow *blank_win = nullptr;
  wxSplitterWindow *left_splitter = nullptr, *right_splitter = nullptr, *note_splitter = nullptr,
                   *topbot_splitter = nullptr, *lr_splitter = nullptr;
  wxSplitterWindow *centre_lr_splitter = nullptr;
  wxDialog *location_dialog = nullptr, *mouse_dialog = nullptr, *graphics_dialog = nullptr, *display_dialog = nullptr,
           *comment_dialog = nullptr, *undo_dialog = nullptr, *view_dialog = nullptr, *material_dialog = nullptr;
  int pane_size = 120;
  wxStaticText *info_label = nullptr;
  wxNotebook *task_notebook = nullptr;
  wxNotebook *visual_notebook = nullptr;
  wxSlider *frame_slider = nullptr;
  base_functor *changed_proc = nullptr;
  base_functor *comment_proc = nullptr, *position_proc = nullptr;
  bool help_loaded = false;
  wxBitmap toolbar_bitmaps[27];
  long long save_name_number = 1;
  wxCursor draw_cursor, mark_cursor, rotate_cursor, zoom_cursor, erase_cursor, select_cursor, measure_cursor;
  wxStopWatch play_watch;

  // The analysis pages' controls the frame view reads (page_controls): the Shape
  // model and Spine task pages' own; until a page exists its getters answer as
  // the page starts.
  wxString ssm_next_landmark() const override;
  int ssm_display_compounding() const override;
  int ssm_search_range() const override;
  int spine_armed_side() const override;
  int spine_armed_vertebra() const override;
  // The Shape model, Pressure and Spine task pages: their controls and state,
  // change procedures and the steps they share.
  struct ssm_task_page *ssm = nullptr;
  struct pressure_task_page *pressure_task = nullptr;
  struct spine_task_page *spine_task = nullptr;
  void SSMChanged();
  void PressureChanged();
  void SpineChanged();
  // The flexibility slider's label and range for a registration type, at 0.
  void set_flexibility_range(int registration_type);
  // Runs a correction of the positions (and pressure) and holds it when it stands.
  void run_correction(bool pressure);
  // Each toggle's icon by whether its landmark exists, releasing those that do
  // when asked; a row's Delete button while the row has a landmark.
  void show_spine_landmarks(bool release);
  void release_ssm_page();
  void release_pressure_task_page();
  void release_spine_task_page();
  // The Volume page's choice of stored colour maps to its first, blank entry, as
  // the page's own row editing does (nothing while the page has no choice).
  void reset_volume_map_choice() override;

  // What the views ask of the window (views/main_window_port.h).
  long set_tool(long n) override { return SetTool(n); }
  void status_text(const wxString &text) override { SetStatusText(text, 1); }
  const page_controls &pages() const override { return *this; }
  const spine_alignment &spine() const override { return *this; }
  void object_operations(std::vector<int> *objects) override;
  matrix16d view3d_matrix() const override;

  // The Thickness task page: its controls (ui/thickness_task_page.h), its change
  // procedure and the technique presets, and the save of the model blur along
  // the normals, which nothing on the page runs.
  struct thickness_task_page *thick = nullptr;
  base_functor *thickness_proc = nullptr;
  std::vector<base_res_t *> thickness_watched;
  void ThicknessChanged();
  void change_thickness_type();
  void OnThicknessSurfSaveNormBlur(wxCommandEvent &event);
  void release_thickness_task_page();

private:
  void build_menus();
  void build_toolbar();
  void make_cursors();
  void build_window_tree(int width);
  // Gives the frame the least client size its present layout of panes needs.
  void keep_panes_whole();
  void set_up_help();
  void show_dialog(wxDialog *dialog, const char *page);
  void bind_shell_events();

  // Reads a resource with changed_proc subscribed, remembering it so the procedure can be
  // removed again before it is deleted.
  template <class R> auto watch(R *resource) {
    watched.push_back(resource);
    return resource->read(changed_proc);
  }
  std::vector<base_res_t *> watched;
  double keep_fps = 0;
  long keep_tf = 0;
};
