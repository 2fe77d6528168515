// The menu bar: seven menus built once; the File items' enabled states and the Undo and
// Redo submenus change later with the data.

#include "app/main_frame.h"
#include "resources/res_catalogue.h"

#include <wx/menu.h>

// Builds the seven menus, fills them with items and installs them as the main window's menu bar.
// Each item carries only an id, so the commands run in handlers elsewhere, such as
// select_task_page for the Task menu. Enabled states, the Expert tick and the optional items come
// from resources at build time. A resource passed to watch gives its value and can change the
// menus later, while one taken with read is sampled once. The menu pointers stay in members
// because later code, such as OnEditExpertMode, reaches the items through them.
void MainFrame::build_menus() {

  menu_file = new wxMenu;
  // The part of the label after the tab is the keyboard shortcut, which wxWidgets binds itself.
  // Enable looks the item up by id, so it has to follow the Append of that item.
  menu_file->Append(ID_FILE_OPEN, "&Open...\tCtrl+O", "Open a new data set");
  // Both Open items are available only while the buffer holds no frames: a count of 0 gives true,
  // a count of 5 gives false and greys them.
  const bool no_frames = watch(res->RES_BUF_FRAMES) == 0;
  menu_file->Enable(ID_FILE_OPEN, no_frames);
  menu_file->Append(ID_DIR_OPEN, "&Open directory...\tCtrl+D", "Search a directory for files");
  menu_file->Enable(ID_DIR_OPEN, no_frames);
  menu_file->Append(ID_FILE_SAVE, "&Save\tCtrl+S", "Save the current data");
  // Save starts greyed whatever the frame count, as do the other items below that are disabled
  // with a plain false.
  menu_file->Enable(ID_FILE_SAVE, false);
  menu_file->Append(ID_FILE_SAVEAS, "Save &as...\tCtrl+A", "Save the current data as a new file name");
  menu_file->Enable(ID_FILE_SAVEAS, false);
  menu_file->Append(ID_FILE_CLOSE, "&Close\tCtrl+C", "Close the current data set");
  menu_file->Enable(ID_FILE_CLOSE, false);
  menu_file->AppendSeparator();
  menu_file->Append(ID_SETTINGS_OPEN, "Open settings", "Open a file containing parameters or display settings");
  menu_file->Append(ID_SETTINGS_SAVEAS, "Save settings as...", "Save parameters or display settings to a file");
  menu_file->Append(ID_SETTINGS_RESET, "Reset to default values",
                    "Set all parameters and display settings to default values");
  menu_file->AppendSeparator();
  menu_file->Append(ID_FILE_COMMENT, "Edit comment", "Add, edit or view a comment saved with this data");
  menu_file->Enable(ID_FILE_COMMENT, false);
  menu_file->AppendSeparator();
  menu_file->Append(ID_FILE_EXPORT_DATA, "Export image data", "Export loaded image data in alternative data formats");
  menu_file->Enable(ID_FILE_EXPORT_DATA, false);
  menu_file->Append(ID_FILE_EXPORT_FRAMES, "Export specific frames",
                    "Export individual frames and contours in Dorvanix or image formats");
  menu_file->Enable(ID_FILE_EXPORT_FRAMES, false);
  menu_file->Append(ID_FILE_EXPORT_VOXELS, "Export resliced data",
                    "Export data aligned to the current reslice in Dorvanix format");
  menu_file->Enable(ID_FILE_EXPORT_VOXELS, false);
  // The values of these two watch calls are dropped; they are made only so that the main window
  // follows later changes.
  watch(res->RES_POS_REC);
  watch(res->RES_CURRENT_VISUAL_PAGE);
  menu_file->AppendSeparator();
  menu_file->Append(ID_REVIEW_SAVE, "Grab review window", "Grab the review window and save to an image file");
  menu_file->Append(ID_OUTLINE_SAVE, "Grab 3D window", "Grab the 3D window and save to an image file");
  menu_file->Append(ID_LEFT_SAVE, "Grab centre/left window",
                    "Grab the lower centre or left hand window and save to an image file");
  // The two lower-window grabs start greyed, while the review and 3D grabs above are left enabled.
  menu_file->Enable(ID_LEFT_SAVE, false);
  menu_file->Append(ID_RIGHT_SAVE, "Grab right window", "Grab the lower right hand window and save to an image file");
  menu_file->Enable(ID_RIGHT_SAVE, false);
  menu_file->AppendSeparator();
  menu_file->Append(ID_FILE_QUIT, "&Quit\tCtrl+Q", "Exit kelmorant.");

  menu_edit = new wxMenu;
  // Both submenus start empty, so the items that open them are disabled below until there is
  // something to list.
  menu_undo = new wxMenu;
  menu_redo = new wxMenu;
  menu_edit->AppendSeparator();
  // This form of Append hangs the submenu under an item with its own id, so the whole entry can be
  // greyed by that id. The Edit menu then owns the submenu, which must not be deleted separately.
  menu_edit->Append(ID_EDIT_UNDO, "Undo", menu_undo, "Nothing to undo");
  menu_edit->Enable(ID_EDIT_UNDO, false);
  menu_edit->Append(ID_EDIT_REDO, "Redo", menu_redo, "Nothing to redo");
  menu_edit->Enable(ID_EDIT_REDO, false);
  menu_edit->Append(ID_EDIT_UNDO_SETTINGS, "&Undo settings", "Undo/redo status and settings");
  menu_edit->AppendSeparator();
  menu_edit->Append(ID_GUI_MOUSE, "&Mouse settings", "Mouse and cursor sensitivity and mouse buttons");
  menu_edit->AppendSeparator();
  // The item must be checkable, because Check below and IsChecked in OnEditExpertMode rely on its
  // tick.
  menu_edit->AppendCheckItem(ID_EDIT_EXPERT, "E&xpert mode", "Enable or disable some of the warning messages");
  // The tick takes its first value from the resource; afterwards OnEditExpertMode copies the tick
  // back into it.
  menu_edit->Check(ID_EDIT_EXPERT, res->RES_EXPERT_MODE->read(nullptr));

  menu_view = new wxMenu;
  menu_view->Append(ID_GUI_2D, "Windows for &2D", "Layout visualisation windows for 2D data");
  menu_view->Append(ID_GUI_3D, "Windows for &3D", "Layout visualisation windows for 3D data");
  menu_view->Append(ID_GUI_SIZE, "Set 3D window &size", "Set a specific size for the 3D window");
  menu_view->AppendSeparator();
  menu_view->Append(ID_GUI_LEFT, "Controls on &left", "Put task and visualisation pages on the left");
  menu_view->Append(ID_GUI_RIGHT, "Controls on &right", "Put task and visualisation pages on the right");
  menu_view->Append(ID_GUI_BOTH, "Controls &both sides",
                    "Put task pages on the left and visualisation pages on the right");
  menu_view->AppendSeparator();
  menu_view->Append(ID_GUI_DISPLAY, "&View settings", "Font and icon sizes and viewing options");

  // These two flags decide the optional items in both the Task and Visual menus. The page lookups
  // in select_task_page and select_visual_page take the same two resources, so the items and the
  // page positions must follow the same settings.
  const bool pressure = res->RES_PRESSURE_TASK->read(nullptr);
  const bool spine = res->RES_SPINE_TASK->read(nullptr);

  menu_task = new wxMenu;
  // The order here need not match the notebook, since each handler finds its page by kind. There
  // are five items without the optional tasks and seven with both.
  menu_task->Append(ID_TASK_DRAW, "&Draw", "Draw and measure objects");
  menu_task->Append(ID_TASK_SSM, "&Fit shape model", "Fit shape model");
  menu_task->Append(ID_TASK_LANDMARKS, "&Landmarks", "View landmark information");
  menu_task->Append(ID_TASK_THICKNESS, "Thic&kness", "Calculation of cortical thickness");
  menu_task->Append(ID_TASK_SCRIPT, "S&cript", "Run Script");
  if (pressure) menu_task->Append(ID_TASK_PRESSURE, "Pr&essure", "Correction of probe pressure artefacts");
  if (spine) menu_task->Append(ID_TASK_SPINE, "Spi&ne", "Assessment of spine");

  menu_visual = new wxMenu;
  // Choosing one of these items changes nothing if its page is disabled, because
  // select_visual_page tests that first.
  menu_visual->Append(ID_VISUAL_BLANK, "&None", "Clear the lower visual pane");
  menu_visual->Append(ID_VISUAL_ORTHO, "&Orthographic", "Display two additional mutually orthogonal planes");
  menu_visual->Append(ID_VISUAL_RESLICE, "&Reslice", "Display an arbitrarily orientable plane");
  menu_visual->Append(ID_VISUAL_VOLUME, "&Volume", "Volume rendering of regular data sets");
  menu_visual->Append(ID_VISUAL_THICKNESS, "Thic&kness", "Visualisation of cortical thickness");
  // The pressure task brings two visual pages and the spine task one, so the menu grows from five
  // items to eight when both are on.
  if (pressure) {
    menu_visual->Append(ID_VISUAL_PRESSURE, "Pr&essure", "Display a plane oriented for probe pressure correction");
    menu_visual->Append(ID_VISUAL_PANORAMA, "&Panorama", "Display an extended field-of-view image");
  }
  if (spine) menu_visual->Append(ID_VISUAL_SPINE, "Spi&ne", "Spine measurements");

  menu_configure = new wxMenu;
  menu_configure->Append(ID_CONFIG_POSITIONS, "Image lo&cation", "Determine image location and size");
  menu_configure->Append(ID_CONFIG_DICOM, "&Image display", "Determine how image data is displayed and calibrated");
  menu_configure->Append(ID_CONFIG_GRAPHICS, "&Graphics and lighting", "Graphics options, lights and lighting model");

  menu_help = new wxMenu;
  menu_help->Append(ID_HELP_INDEX, "&Help window \tF1", "");
  menu_help->AppendSeparator();
  menu_help->Append(ID_HELP_ONLINE, "&Online pages", "Use an external browser to access the online Kelmorant pages");
  menu_help->Append(ID_HELP_UPDATE, "Check for &updates", "Check for any more recent software releases");
  menu_help->AppendSeparator();
  menu_help->Append(ID_HELP_ABOUT, "&About...\tShift+F1", "");

  // The order of these calls is the order on screen, not the order of building: Configure is built
  // after Visual but stands before Task. Code that addresses a menu by position depends on it,
  // with File at 0, Configure at 3 and Help at 6. Each Append hands the menu to the bar, which
  // deletes it.
  menu_bar = new wxMenuBar;
  menu_bar->Append(menu_file, "&File");
  menu_bar->Append(menu_edit, "&Edit");
  menu_bar->Append(menu_view, "Vie&w");
  menu_bar->Append(menu_configure, "&Configure");
  menu_bar->Append(menu_task, "&Task");
  menu_bar->Append(menu_visual, "&Visual");
  menu_bar->Append(menu_help, "&Help");
  // The frame takes ownership of the bar here, so the menu members are plain pointers that stay
  // valid only as long as the bar does.
  SetMenuBar(menu_bar);
}
