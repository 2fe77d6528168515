// The configuration dialogs' common frame, and the image display and image location
// dialogs wired to their resources: what the controls show, what they write, and the
// frames they move.

#include "app/control_ids.h"
#include "app/logic/config_dialog_rules.h"
#include "control_events.h"
#include "shell_fixture.h"
#include "support/command_output.h"
#include "ui/config_dialogs.h"
#include "volume/dicom_utility.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <sstream>

namespace fs = std::filesystem;

namespace {

// Counts the entries that match both the level and the whole text, so a test can prove a message
// came an exact number of times. The count covers everything logged since the last log.clear(),
// which is why SetUp and some tests clear the log first.
long count_of(const log_capture &log, wxLogLevel level, const wxString &text) {
  long n = 0;
  for (const captured_log &e : log.entries())
    n += e.level == level && e.text == text.utf8_string();
  return n;
}

// Starts the application afresh for each test and drives its dialogs by sending wx events straight
// to their handlers. The dialogs and the tests share state through the global resources (res), the
// frame buffer (bufp) and dicom_utility::dicom, so a test usually changes one side and checks the
// other.
class config_dialogs : public shell_fixture {
protected:
  // The base SetUp must run before start(). A failed ASSERT here makes GoogleTest skip the test
  // body, so the tests may dereference main_win and its two control sets unchecked. Boxes and log
  // are emptied last, so that nothing from startup enters a test's counts.
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    ASSERT_NE(main_win, nullptr);
    ASSERT_NE(main_win->display, nullptr);
    ASSERT_NE(main_win->location, nullptr);
    boxes.clear();
    log.clear();
  }
  // The guard goes first, before the base class takes the application down. The dicom_utility
  // state is static and would outlive the test; eight_bit is set back by hand because
  // pretend_loaded and some tests write it directly.
  void TearDown() override {
    guard.reset();
    dicom_utility::clear_dicom();
    dicom_utility::dicom.eight_bit = false;
    shell_fixture::TearDown();
  }

  static display_dialog_controls &display() { return *main_win->display; }
  static location_dialog_controls &location() { return *main_win->location; }

  // ProcessEvent runs the handlers before it returns, so direct effects can be checked at once.
  // Callers use settle() where work may still be waiting in the event loop. The type matters
  // because a handler bound for a menu event does not answer a button event with the same id.
  static void command(int id, wxEventType type = wxEVT_MENU) {
    wxCommandEvent event(type, id);
    main_win->GetEventHandler()->ProcessEvent(event);
  }
  // Imitates leaving the field by delivering the kill-focus event directly, without moving the
  // real keyboard focus, so the result does not depend on which window the desktop has made
  // active.
  static void leave(wxTextCtrl *field) {
    wxFocusEvent lost(wxEVT_KILL_FOCUS, field->GetId());
    lost.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(lost);
  }

  // 16-bit volume data as a reader leaves it, without pixels: only what the dialogs read.
  static void pretend_loaded(long frames, const wxString &data_units, bool eight_bit = false) {
    // The units are kept in two places, the dicom structure and RES_DICOM_UNITS, and both must be
    // set to look like a real load. The resources are written without their change procedures and
    // then flushed together, so the dialogs react to a complete set of values and not to a
    // half-made one.
    dicom_utility::dicom.units = data_units;
    dicom_utility::dicom.eight_bit = eight_bit;
    res->RES_BUF_DICOM->write_no_changeprocs(true);
    res->RES_DICOM_UNITS->write_no_changeprocs(data_units);
    res->RES_BUF_FRAMES->write_no_changeprocs(frames);
    base_res_t::make_pending_writes_happen();
  }
  // Frames without positions in the frame buffer (8-bit, blank).
  static void blank_frames(long n, long width, long height) {
    // The entries are default-constructed and carry no pixels. They are there so that the length
    // of the image list agrees with RES_BUF_FRAMES, which holds only if the buffer was empty
    // before the call.
    for (long i = 0; i < n; ++i)
      bufp->images.push_back(cip_t());
    res->RES_BUF_WIDTH->write_no_changeprocs(width);
    res->RES_BUF_HEIGHT->write_no_changeprocs(height);
    res->RES_POS_REC->write_no_changeprocs(false);
    res->RES_BUF_FRAMES->write_no_changeprocs(n);
    base_res_t::make_pending_writes_happen();
  }
  // Works on a copy below the test's home directory, so the shared test data stays untouched. The
  // directory answer must be queued before the command is sent, because the handler runs inside
  // command(). Call it once per test: fs::copy with default options throws when a file is already
  // there.
  void open_ct_series() {
    fs::copy(fs::path(KEL_TEST_DATA) / "dicom" / "ct", fs::path(home.utf8_string()) / "ct");
    guard = std::make_unique<port_guard>(&port);
    port.dirs.push_back(path("ct"));
    command(ID_DIR_OPEN);
    settle(5);
  }
  // Copies the six floats of each frame, so a saved result stays fixed while later steps move the
  // frames. Elements 0 to 2 are the place in cm; the sweep tests find the rotation angle in
  // degrees in element 5.
  static std::vector<std::vector<float>> poses() {
    std::vector<std::vector<float>> out;
    for (auto &p : bufp->positions)
      out.emplace_back(p.get(), p.get() + 6);
    return out;
  }

  // The guard holds a pointer to port. Members are destroyed in reverse order, so port has to be
  // declared before guard to outlive it.
  scripted_port port;
  std::unique_ptr<port_guard> guard;
};

// ---- the common frame ------------------------------------------------------------------

TEST_F(config_dialogs, eight_dialogs_are_built_hidden_in_order_and_let_commands_through) {
  // The rows stand in the order in which the dialogs must appear among the main window's children;
  // sorting them differently breaks the index check at the end of the loop.
  const struct {
    wxDialog *dialog;
    const char *title;
    bool resizable;
  } dialogs[] = {
      {main_win->comment_dialog, "Comment on data", true},
      {main_win->undo_dialog, "Undo/Redo settings", false},
      {main_win->view_dialog, "View settings", false},
      {main_win->display_dialog, "Image display configuration", false},
      {main_win->location_dialog, "Image location configuration", false},
      {main_win->graphics_dialog, "Graphics configuration", false},
      {main_win->mouse_dialog, "Mouse and cursor settings", false},
      {main_win->material_dialog, "Material type", false},
  };
  const wxWindowList &children = main_win->GetChildren();
  // Starting at -1 lets the first dialog have index 0. IndexOf gives wxNOT_FOUND, also -1, for a
  // window that is not a child, so that case fails the comparison too. Other children may lie
  // between the dialogs.
  int last = -1;
  for (const auto &d : dialogs) {
    ASSERT_NE(d.dialog, nullptr) << d.title;
    EXPECT_EQ(d.dialog->GetTitle(), d.title);
    EXPECT_FALSE(d.dialog->IsShown()) << d.title;
    EXPECT_EQ(d.dialog->GetParent(), main_win) << d.title;
    // wxDialog sets this style by default, which stops command events from travelling up to the
    // parent. It has to be cleared for a button in a dialog to reach the handlers of the main
    // window.
    EXPECT_EQ(d.dialog->GetExtraStyle() & wxWS_EX_BLOCK_EVENTS, 0) << d.title;
    EXPECT_EQ(d.dialog->HasFlag(wxRESIZE_BORDER), d.resizable) << d.title;
    for (long flag : {wxCAPTION, wxSYSTEM_MENU, wxCLOSE_BOX, wxSTAY_ON_TOP})
      EXPECT_TRUE(d.dialog->HasFlag(flag)) << d.title << " " << flag;
    ASSERT_NE(d.dialog->GetSizer(), nullptr) << d.title;
    auto *column = dynamic_cast<wxBoxSizer *>(d.dialog->GetSizer());
    ASSERT_NE(column, nullptr) << d.title;
    EXPECT_EQ(column->GetOrientation(), wxVERTICAL) << d.title;
    const int index = children.IndexOf(d.dialog);
    EXPECT_GT(index, last) << d.title;
    last = index;
  }
}

TEST_F(config_dialogs, show_commands_show_raise_and_set_the_help_page_and_closing_keeps_the_values) {
  const struct {
    int id;
    wxEventType type;
    wxDialog *dialog;
    const char *page;
  } commands[] = {
      {ID_CONFIG_DICOM, wxEVT_MENU, main_win->display_dialog, "dicom_display.htm"},
      {ID_VOLUME_CONFIG_DICOM, wxEVT_BUTTON, main_win->display_dialog, "dicom_display.htm"}, // "Input data"
      {ID_CONFIG_POSITIONS, wxEVT_MENU, main_win->location_dialog, "positions.htm"},
      {ID_CONFIG_GRAPHICS, wxEVT_MENU, main_win->graphics_dialog, "graphics.htm"},
      {ID_VOLUME_CONFIG_GRAPHICS, wxEVT_BUTTON, main_win->graphics_dialog, "graphics.htm"}, // "Lighting"
      {ID_GUI_MOUSE, wxEVT_MENU, main_win->mouse_dialog, "mouse_shortcuts.htm"},
      {ID_EDIT_UNDO_SETTINGS, wxEVT_MENU, main_win->undo_dialog, "undo_settings.htm"},
      {ID_GUI_DISPLAY, wxEVT_MENU, main_win->view_dialog, "view_settings.htm"},
      {ID_FILE_COMMENT, wxEVT_MENU, main_win->comment_dialog, "x.htm"}, // the help page stays
  };
  for (const auto &c : commands) {
    // Reset for every row, so that a page left by the previous command cannot satisfy the check.
    // The comment command sets no page, and its row therefore expects this same marker.
    main_win->help_page = "x.htm";
    main_win->Raise();
    command(c.id, c.type);
    settle(3);
    EXPECT_TRUE(c.dialog->IsShown()) << c.id;
    EXPECT_EQ(main_win->help_page, c.page) << c.id;
  }
  // Written while the dialog is open, then looked for after closing and reopening. Closing must
  // only hide the dialog: the control pointers in main_win->display are used again afterwards.
  res->RES_DICOM_HUM->write(2.5);
  main_win->display_dialog->Close();
  settle(3);
  EXPECT_FALSE(main_win->display_dialog->IsShown());
  wxTextCtrl *hum = display().hum;
  command(ID_CONFIG_DICOM);
  settle(3);
  EXPECT_TRUE(main_win->display_dialog->IsShown());
  EXPECT_EQ(display().hum, hum); // the same window, not a new one
  EXPECT_EQ(hum->GetValue(), "2.500");
}

TEST_F(config_dialogs, a_modified_field_commits_once_on_leaving_and_an_unmodified_never) {
  pretend_loaded(3, "??");
  wxTextCtrl *units = display().units;
  leave(units);
  EXPECT_EQ(res->RES_DICOM_UNITS->read(nullptr), "??");
  // ChangeValue sets the text without a text event and leaves the field marked as unmodified.
  // MarkDirty is what makes it look typed; without it the commit on leaving would be skipped, as
  // the last step with "mg" shows.
  units->ChangeValue("mg");
  units->MarkDirty();
  leave(units);
  EXPECT_EQ(res->RES_DICOM_UNITS->read(nullptr), "mg");
  // Set elsewhere after the commit: leaving the field again sends nothing.
  res->RES_DICOM_UNITS->write("??");
  EXPECT_EQ(units->GetValue(), "??");
  units->ChangeValue("mg"); // shown, but not typed
  leave(units);
  EXPECT_EQ(res->RES_DICOM_UNITS->read(nullptr), "??");

  // The multiplier field: the warning comes once per leaving after an edit.
  wxTextCtrl *hum = display().hum;
  hum->ChangeValue("zero");
  hum->MarkDirty();
  leave(hum);
  leave(hum);
  EXPECT_EQ(count_of(log, wxLOG_Warning, "Raw data multiplier in conversion to ?? not a number"), 1) << log.dump();
}

TEST_F(config_dialogs, dragging_a_slider_runs_its_handler_at_every_step) {
  pretend_loaded(3, "HU");
  const long redraws = res->RES_DICOM_REDRAW->write_count;
  int step = 0;
  for (wxEventType type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_PAGEDOWN,
                           wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED}) {
    // Each event carries a new position, so the six types give centres 110, 120 and so on up to
    // 160, and each must cause exactly one redraw. If a type were ignored, the resource would
    // still hold the previous value.
    scroll(display().centre, 100 + 10 * ++step, type);
    EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->read(nullptr), 100 + 10 * step) << step;
  }
  EXPECT_EQ(res->RES_DICOM_REDRAW->write_count, redraws + step);
  // step is 6 here, so this sends 160 again. The handler compares with the value already set and
  // neither writes nor redraws.
  scroll(display().centre, 100 + 10 * step); // unmoved: nothing
  EXPECT_EQ(res->RES_DICOM_REDRAW->write_count, redraws + step);
  scroll(display().width, 300);
  scroll(display().filter, 4);
  scroll(display().filter_z, 7);
  EXPECT_EQ(res->RES_DICOM_WIN_WIDTH->read(nullptr), 300);
  EXPECT_EQ(res->RES_DICOM_FILTER->read(nullptr), 4);
  EXPECT_EQ(res->RES_DICOM_FILTER_Z->read(nullptr), 7);
}

// ---- image display ---------------------------------------------------------------------

TEST_F(config_dialogs, display_fields_refuse_bad_numbers_and_keep_the_value) {
  EXPECT_EQ(display().formula->GetLabel(), " = ( HU -0.000 ) / 1.000");
  EXPECT_EQ(display().phantom->GetLabel(), "No phantom.");
  pretend_loaded(3, "??");
  res->RES_DICOM_UNITS->write("HU");

  long redraws = res->RES_DICOM_REDRAW->write_count;
  enter(display().hum, "0");
  EXPECT_TRUE(log.has(wxLOG_Warning, "Raw data multiplier in conversion to HU must be greater than zero"))
      << log.dump();
  // A refused entry is replaced by the text of the value still in force, so the field never goes
  // on showing something the resource does not hold.
  EXPECT_EQ(display().hum->GetValue(), "1.000");
  EXPECT_EQ(res->RES_DICOM_HUM->read(nullptr), 1.0);
  EXPECT_EQ(res->RES_DICOM_REDRAW->write_count, redraws + 1); // windowed again all the same
  enter(display().hum, "-3");
  EXPECT_EQ(count_of(log, wxLOG_Warning, "Raw data multiplier in conversion to HU must be greater than zero"), 2);
  enter(display().hum, "word");
  EXPECT_TRUE(log.has(wxLOG_Warning, "Raw data multiplier in conversion to HU not a number")) << log.dump();
  EXPECT_EQ(display().hum->GetValue(), "1.000");
  enter(display().hum, "0.5");
  EXPECT_EQ(res->RES_DICOM_HUM->read(nullptr), 0.5);
  EXPECT_EQ(display().hum->GetValue(), "0.500");

  enter(display().hub, "word");
  EXPECT_TRUE(log.has(wxLOG_Warning, "Raw data offset in conversion to HU not a number")) << log.dump();
  EXPECT_EQ(display().hub->GetValue(), "0");
  // The warning depends on the offset in force before the entry, not on the new one. That is why
  // entering -32768 twice warns twice, -1024.4 warns a third time while replacing it, and the
  // later 12 passes in silence.
  res->RES_DICOM_HUB->write(-32768.0);
  log.clear();
  redraws = res->RES_DICOM_REDRAW->write_count;
  enter(display().hub, "-32768");
  enter(display().hub, "-32768");
  const wxString storage = "Raw data offset in conversion to HU is currently -32768.0.\nThis is required for internal "
                           "conversion between signed and unsigned integers.\nPlease be careful what you change "
                           "this value to.";
  EXPECT_EQ(count_of(log, wxLOG_Warning, storage), 2) << log.dump();
  EXPECT_EQ(res->RES_DICOM_REDRAW->write_count, redraws + 2);
  enter(display().hub, "-1024.4");
  EXPECT_EQ(count_of(log, wxLOG_Warning, storage), 3);
  EXPECT_EQ(res->RES_DICOM_HUB->read(nullptr), -1024.4); // taken all the same
  // The field shows whole numbers while the resource keeps the fraction, so the displayed text
  // cannot be used to recover the exact offset.
  EXPECT_EQ(display().hub->GetValue(), "-1024");
  enter(display().hub, "12");
  EXPECT_EQ(count_of(log, wxLOG_Warning, storage), 3);

  // The formula subtracts the offset, so a negative one appears with a plus sign: -12.5 gives
  // "+12.500", while the initial zero gives "-0.000".
  res->RES_DICOM_BMD_OFFSET->write(-12.5);
  res->RES_DICOM_BMD_PHANTOM->write("Mindways");
  EXPECT_EQ(display().formula->GetLabel(), " = ( HU +12.500 ) / 1.000");
  EXPECT_EQ(display().phantom->GetLabel(), "Mindways phantom.");
}

TEST_F(config_dialogs, window_slider_ranges_follow_the_data_and_its_units) {
  auto ranges = [] {
    return std::make_pair(slider_range{display().centre->GetMin(), display().centre->GetMax()},
                          slider_range{display().width->GetMin(), display().width->GetMax()});
  };
  // Without volume data the sliders fall back to the 8-bit range. The width starts at 1 in every
  // case, so a window can never be set to zero width from the slider.
  res->RES_BUF_FRAMES->write(2); // no volume data
  EXPECT_EQ(ranges(), std::make_pair(slider_range{0, 255}, slider_range{1, 255}));
  pretend_loaded(3, "HU");
  EXPECT_EQ(ranges(), std::make_pair(slider_range{-1000, 3000}, slider_range{1, 4000}));
  // A click beside the thumb still moves it by 100 whatever range the data gave.
  EXPECT_EQ(display().centre->GetPageSize(), 100);
  EXPECT_EQ(display().width->GetPageSize(), 100);
  // The slider can only show its maximum of 3000, but the resource must keep 5000: updating the
  // control may not write the clamped position back. Only the user's move to 2990 changes the
  // value.
  res->RES_DICOM_WIN_CENTRE->write(5000);
  EXPECT_EQ(display().centre->GetValue(), 3000);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->read(nullptr), 5000);
  scroll(display().centre, 2990);
  EXPECT_EQ(res->RES_DICOM_WIN_CENTRE->read(nullptr), 2990);

  res->RES_DICOM_UNITS->write("GY");
  EXPECT_EQ(ranges(), std::make_pair(slider_range{0, 100}, slider_range{1, 100}));
  res->RES_DICOM_UNITS->write("counts");
  EXPECT_EQ(ranges(), std::make_pair(slider_range{0, 65535}, slider_range{1, 65535}));
  // The range is the 16-bit range 0 to 65535 put through multiplier and offset: 0.5 * 0 - 1000 =
  // -1000 and 0.5 * 65535 - 1000 = 31767.5, cut to 31767. The widest window is their distance,
  // 32767.5, cut to 32767.
  res->RES_DICOM_HUM->write_no_changeprocs(0.5);
  res->RES_DICOM_HUB->write_no_changeprocs(-1000);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(ranges(), std::make_pair(slider_range{-1000, 31767}, slider_range{1, 32767}));
  EXPECT_EQ(display().hum->GetValue(), "0.500");
  EXPECT_EQ(display().hub->GetValue(), "-1000");

  // eight_bit is a plain member and notifies nobody. The write to RES_BUF_FRAMES is what makes the
  // dialog look at it again; the same pattern is used for dicom.units in the next test.
  dicom_utility::dicom.eight_bit = true;
  res->RES_BUF_FRAMES->write(4);
  EXPECT_EQ(ranges(), std::make_pair(slider_range{0, 255}, slider_range{1, 255}));
}

TEST_F(config_dialogs, display_controls_are_usable_for_sixteen_bit_data_only) {
  // Gives one digit per control, 1 for enabled, in the order units, multiplier, offset, centre,
  // width, the two filters, calibrate. A failure then shows the whole pattern at once.
  auto enabled = [] {
    display_dialog_controls &d = display();
    std::ostringstream s;
    for (wxWindow *w :
         std::initializer_list<wxWindow *>{d.units, d.hum, d.hub, d.centre, d.width, d.filter, d.filter_z, d.calibrate})
      s << (w->IsEnabled() ? '1' : '0');
    return s.str();
  };
  EXPECT_EQ(enabled(), "00000000"); // nothing loaded
  open_ct_series();
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 3);
  ASSERT_EQ(res->RES_DICOM_UNITS->read(nullptr), "HU");
  EXPECT_EQ(enabled(), "00011111"); // named units: only the window, smoothing and calibration
  EXPECT_EQ(display().units->GetValue(), "HU");
  // This setting overrides the data: with it on, even HU volume data leaves all eight controls
  // disabled.
  res->RES_CMAP_LABELS->write(true);
  EXPECT_EQ(enabled(), "00000000");
  res->RES_CMAP_LABELS->write(false);

  // 8-bit data: only the units field, and only while the data names no units.
  pretend_loaded(5, "??", true);
  EXPECT_EQ(enabled(), "10000000");
  dicom_utility::dicom.units = "HU";
  res->RES_BUF_FRAMES->write(6);
  EXPECT_EQ(enabled(), "00000000");

  // Units named HU by the user: the ranges switch at once, Calibrate at the next load.
  pretend_loaded(7, "??");
  // With 16-bit data of unnamed units everything can be edited except Calibrate, which stays off
  // until the units are known.
  EXPECT_EQ(enabled(), "11111110");
  enter(display().units, "HU");
  EXPECT_EQ(res->RES_DICOM_UNITS->read(nullptr), "HU");
  EXPECT_EQ(display().centre->GetMin(), -1000);
  EXPECT_EQ(display().heading->GetLabel(), "from HU to display brightness : ");
  EXPECT_FALSE(display().calibrate->IsEnabled());
  res->RES_BUF_FRAMES->write(8);
  EXPECT_TRUE(display().calibrate->IsEnabled());
}

// ---- image location --------------------------------------------------------------------

TEST_F(config_dialogs, location_status_and_a_regular_stack) {
  EXPECT_EQ(location().location_status->GetLabel(), "(no images loaded)");
  EXPECT_EQ(location().size_status->GetLabel(), "(no images loaded)");
  EXPECT_FALSE(location().location_status->IsEnabled());
  EXPECT_FALSE(location().override_button->IsShown());
  EXPECT_FALSE(location().translation->IsEnabled());

  blank_frames(20, 512, 256);
  EXPECT_EQ(location().location_status->GetLabel(), "(no locations defined)");
  EXPECT_EQ(location().size_status->GetLabel(), "Image is 512 by 256 pixels");
  EXPECT_TRUE(location().translation->IsEnabled());
  EXPECT_FALSE(location().span->IsEnabled()); // no translation chosen
  EXPECT_FALSE(location().angle->IsEnabled());
  // Scales are held in cm per pixel and the dialog shows mm. The slider takes whole numbers, so
  // 51.2 mm appears as 51.
  EXPECT_EQ(location().width->GetValue(), 51); // 512 pixels of 0.1 mm

  // A scale set from outside is read back as a regular stack: 20 frames have 19 gaps, and 19 *
  // 0.05 cm is 9.5 mm. The resource keeps 9.5, the slider rounds to 10, and the spacing field
  // shows the 0.5 mm between two frames.
  res->RES_ZSCALE->write(0.05);
  EXPECT_EQ(res->RES_POS_MANUAL_TRAN->read(nullptr), 1);
  EXPECT_DOUBLE_EQ(res->RES_POS_MANUAL_SPAN->read(nullptr), 9.5);
  EXPECT_EQ(location().translation->GetSelection(), 1);
  EXPECT_EQ(location().span->GetValue(), 10);
  EXPECT_EQ(location().rotation->GetSelection(), 0);
  EXPECT_EQ(location().spacing->GetValue(), "0.5000");
  EXPECT_TRUE(location().span->IsEnabled());

  // At 512 pixels this makes 0.256 cm, or 2.56 mm, which the slider raises to its minimum of 5.
  // The scale of 3.0 below makes 15360 mm and is held at 1000, while the pixel size field still
  // shows the full 30 mm.
  res->RES_XSCALE->write(0.0005); // 0.256 mm wide
  EXPECT_EQ(location().width->GetValue(), 5);
  res->RES_XSCALE->write(3.0); // 1536 mm
  EXPECT_EQ(location().width->GetValue(), 1000);
  EXPECT_EQ(location().width->GetMin(), 5);
  EXPECT_EQ(location().width->GetMax(), 1000);
  EXPECT_EQ(location().pixel_size->GetValue(), "30.0000");
}

TEST_F(config_dialogs, pixel_size_and_extent_set_the_scales_by_hand) {
  blank_frames(3, 512, 400);
  // The sign is dropped, and 0.3 mm becomes 0.03 cm on both axes. The extents follow: 512 * 0.3 =
  // 153.6, shown as 154, and 400 * 0.3 = 120.
  enter(location().pixel_size, "-0.3");
  EXPECT_EQ(location().pixel_size->GetValue(), "0.3000");
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->read(nullptr), 0.03);
  EXPECT_DOUBLE_EQ(res->RES_YSCALE->read(nullptr), 0.03);
  EXPECT_TRUE(res->RES_POS_MANUAL->read(nullptr));
  EXPECT_EQ(location().width->GetValue(), 154);
  EXPECT_EQ(location().height->GetValue(), 120);
  for (const char *ignored : {"", "abc", "0"}) {
    enter(location().pixel_size, ignored);
    EXPECT_DOUBLE_EQ(res->RES_XSCALE->read(nullptr), 0.03) << ignored;
  }
  // An extent slider sets the scale of its own axis only: 256 mm over 512 pixels is 0.05 cm for x,
  // with y left at 0.03. The height then gives 100 mm over 400 pixels, 0.025 cm.
  scroll(location().width, 256);
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->read(nullptr), 0.05);
  EXPECT_DOUBLE_EQ(res->RES_YSCALE->read(nullptr), 0.03);
  scroll(location().height, 100);
  EXPECT_DOUBLE_EQ(res->RES_YSCALE->read(nullptr), 0.025);
  EXPECT_FALSE(res->RES_POS_REC->read(nullptr)); // the poses are not recomputed
}

TEST_F(config_dialogs, sweeps_place_frames_without_positions) {
  blank_frames(11, 100, 100);
  choose(location().translation, 1);
  EXPECT_TRUE(location().span->IsEnabled());
  // The span runs from the first frame to the last, so 11 frames share it over 10 gaps: 25 mm
  // gives 2.5 mm spacing, and frame i lies at 0.25 * i cm.
  scroll(location().span, 25);
  EXPECT_EQ(location().spacing->GetValue(), "2.5000");
  ASSERT_EQ(bufp->positions.size(), 11u);
  for (long i = 0; i < 11; ++i)
    EXPECT_NEAR(bufp->positions[i][2], 0.25 * i, 1e-6) << i;
  EXPECT_TRUE(res->RES_POS_REC->read(nullptr));
  EXPECT_TRUE(res->RES_POS_MANUAL->read(nullptr));
  EXPECT_EQ(location().location_status->GetLabel(), "Location has been manually defined");

  // The spacing field works the other way round and sets the span: 10 gaps of 1.5 mm make 15 mm,
  // which puts the last frame at 1.5 cm.
  enter(location().spacing, "1.5");
  EXPECT_NEAR(bufp->positions[10][2], 1.5, 1e-6);
  EXPECT_DOUBLE_EQ(res->RES_POS_MANUAL_SPAN->read(nullptr), 15);
  EXPECT_EQ(location().span->GetValue(), 15);
  EXPECT_DOUBLE_EQ(res->RES_ZSCALE->read(nullptr), 0.15);

  choose(location().rotation, 1);
  EXPECT_TRUE(location().angle->IsEnabled());
  scroll(location().angle, 90);
  EXPECT_NEAR(bufp->positions[10][5], 90, 1e-3);
  // Once the frames are turned against each other there is no single slice distance, and the z
  // scale becomes 0.
  EXPECT_EQ(res->RES_ZSCALE->read(nullptr), 0);
  scroll(location().radius, 20);
  EXPECT_EQ(res->RES_POS_MANUAL_RADIUS->read(nullptr), 20);

  // Only when both movements are set to none does the sweep end. The manual and recorded flags are
  // then cleared and the frames count as having no location again.
  choose(location().translation, 0);
  choose(location().rotation, 0);
  EXPECT_FALSE(res->RES_POS_MANUAL->read(nullptr));
  EXPECT_FALSE(res->RES_POS_REC->read(nullptr));
  EXPECT_EQ(location().location_status->GetLabel(), "(no locations defined)");
}

TEST_F(config_dialogs, positions_of_the_data_are_overridden_only_when_agreed_and_restored) {
  open_ct_series();
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 3);
  ASSERT_TRUE(dicom_utility::dicom_has_pos);
  // Kept as copies, because the end of the test compares against them after the frames and scales
  // have been changed.
  const auto loaded = poses();
  const double xscale = res->RES_XSCALE->read(nullptr), yscale = res->RES_YSCALE->read(nullptr);

  // What pydicom reads from the same files: the positions (mm) and the pixel spacing.
  int status = 0;
  // An independent reader supplies the expected numbers, so an error in the application's own
  // reader cannot hide. Each file prints five numbers, x, y and z followed by the two spacings,
  // and the rows are matched to the frames by sorted file name.
  const std::string listing = command_output(
      "/usr/bin/python3 -c \"import glob, pydicom\nfor f in sorted(glob.glob('" + path("ct").utf8_string() +
          "/*.dcm')):\n d = pydicom.dcmread(f); print(*d.ImagePositionPatient, *d.PixelSpacing)\"",
      &status);
  ASSERT_EQ(status, 0) << listing;
  std::istringstream in(listing);
  std::vector<std::array<double, 5>> pydicom_rows;
  std::array<double, 5> row{};
  // Reading stops at the first row that is short or not numeric; the size check after the loop
  // catches this.
  while (in >> row[0] >> row[1] >> row[2] >> row[3] >> row[4])
    pydicom_rows.push_back(row);
  ASSERT_EQ(pydicom_rows.size(), 3u) << listing;
  // Pixel Spacing gives the row spacing (along y) first.
  EXPECT_DOUBLE_EQ(xscale, pydicom_rows[0][4] / 10);
  EXPECT_DOUBLE_EQ(yscale, pydicom_rows[0][3] / 10);
  for (size_t i = 0; i < 3; ++i) {
    // A pose names the corner of the first pixel, the file its centre.
    EXPECT_NEAR(loaded[i][0], pydicom_rows[i][0] / 10 - xscale / 2, 1e-5) << i;
    EXPECT_NEAR(loaded[i][1], pydicom_rows[i][1] / 10 - yscale / 2, 1e-5) << i;
    EXPECT_NEAR(loaded[i][2], pydicom_rows[i][2] / 10, 1e-5) << i;
  }

  EXPECT_EQ(location().location_status->GetLabel(), "Location is defined by data");
  EXPECT_TRUE(location().override_button->IsShown());
  EXPECT_EQ(location().override_button->GetLabel(), "Change location and size");
  EXPECT_FALSE(location().translation->IsEnabled());

  // The question comes every time, in expert mode too; No changes nothing.
  res->RES_EXPERT_MODE->write(true);
  // Asked twice on purpose: two boxes for two clicks show that an earlier No is not remembered.
  box_answer = wxID_NO;
  click(location().override_button);
  click(location().override_button);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Change location and size");
  EXPECT_TRUE(boxes[0].message.StartsWith("This data set includes locations which were originally derived\n"));
  EXPECT_EQ(boxes[0].style, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
  EXPECT_FALSE(res->RES_POS_MANUAL->read(nullptr));
  EXPECT_FALSE(location().translation->IsEnabled());

  box_answer = wxID_YES;
  click(location().override_button);
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_TRUE(res->RES_POS_MANUAL->read(nullptr));
  // Agreeing only unlocks the controls and sets the manual flag. The frames stay where the data
  // put them until a sweep is chosen.
  EXPECT_EQ(poses(), loaded); // not moved yet
  EXPECT_TRUE(location().translation->IsEnabled());
  EXPECT_EQ(location().override_button->GetLabel(), "Reset to original values");
  EXPECT_EQ(location().location_status->GetLabel(), "Location has been manually defined");

  // Choice 2 moves along x, where choice 1 moved along z. The 40 mm span puts the third and last
  // frame at 4.0 cm. The pixel size is changed as well, so the reset has scales to restore and not
  // only poses.
  choose(location().translation, 2);
  scroll(location().span, 40);
  enter(location().pixel_size, "0.5");
  EXPECT_NEAR(bufp->positions[2][0], 4.0, 1e-5);
  EXPECT_NE(poses(), loaded);

  click(location().override_button); // restores without a question
  EXPECT_EQ(boxes.size(), 3u);
  EXPECT_FALSE(res->RES_POS_MANUAL->read(nullptr));
  // Compared for exact equality, so the reset has to bring back the loaded numbers themselves;
  // values recomputed with rounding would fail.
  EXPECT_EQ(poses(), loaded);
  EXPECT_DOUBLE_EQ(res->RES_XSCALE->read(nullptr), xscale);
  EXPECT_DOUBLE_EQ(res->RES_YSCALE->read(nullptr), yscale);
  EXPECT_EQ(res->RES_ZTRANS->read(nullptr), 0);
  EXPECT_DOUBLE_EQ(res->RES_ZSCALE->read(nullptr), 0.25); // the slices' 2.5 mm
  EXPECT_EQ(location().override_button->GetLabel(), "Change location and size");
  EXPECT_FALSE(location().translation->IsEnabled());
}

TEST_F(config_dialogs, a_saved_manual_sweep_keeps_its_poses_when_reopened) {
  open_ct_series();
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 3);
  box_answer = wxID_YES;
  click(location().override_button);
  choose(location().rotation, 1);
  scroll(location().angle, 60);
  scroll(location().radius, 15);
  // Taken before saving and closing, since closing empties the frame buffer.
  const auto swept = poses();
  EXPECT_NEAR(swept[2][5], 60, 1e-3);

  // The name is queued without an extension and the file must appear as swept.dq, so saving adds
  // it. As with the directory, name and filter index have to be queued before the command runs.
  port.files.push_back(path("swept"));
  port.filters.push_back(0);
  command(ID_FILE_SAVEAS);
  ASSERT_TRUE(wxFileExists(path("swept.dq")));
  command(ID_FILE_CLOSE);
  // Proves the buffer is empty, so that what is found after reopening can only have come from the
  // file.
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 0);
  EXPECT_EQ(location().location_status->GetLabel(), "(no images loaded)");

  port.files.push_back(path("swept.dq"));
  port.filters.push_back(0);
  command(ID_FILE_OPEN);
  settle(5);
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 3);
  const auto reopened = poses();
  ASSERT_EQ(reopened.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(reopened[i][k], swept[i][k], 1e-4) << i << " " << k;
  // The poses alone are not enough: the manual flag, the chosen rotation and its angle must come
  // back too, or the dialog would show settings that do not match the frames.
  EXPECT_TRUE(res->RES_POS_MANUAL->read(nullptr));
  EXPECT_EQ(res->RES_POS_MANUAL_ROT->read(nullptr), 1);
  EXPECT_EQ(location().rotation->GetSelection(), 1);
  EXPECT_EQ(location().angle->GetValue(), 60);
  EXPECT_EQ(location().override_button->GetLabel(), "Reset to original values");
}

} // namespace
