// Pictures for a person to look at, in build/tests: the box a refused or
// half-read file brings up in the running program, through the toolkit's own
// message box (refusal_*.png), and the Thickness page of an 8-bit data file
// with the box Map over current brings up (thickness_eight_bit.png). Each box
// leads with the file and why and says each thing once; the page labels no
// grey level in HU.

#include "app/control_ids.h"
#include "control_events.h"
#include "dialog_picture.h"
#include "dialog_user.h"
#include "resources/object_bookkeeping.h"
#include "shell_fixture.h"
#include "support/made_files.h"
#include "support/tiny_surface.h"
#include "ui/thickness_task_page.h"

#include <dlfcn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/stattext.h>

#include <filesystem>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

// The toolkit's own box is no window wx places: its place is asked of GDK.
wxRect native_screen_rect(wxDialog &d) {
  using window_fn = void *(*)(void *);
  using origin_fn = int (*)(void *, int *, int *);
  using size_fn = int (*)(void *);
  auto window = reinterpret_cast<window_fn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  auto origin = reinterpret_cast<origin_fn>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
  auto width = reinterpret_cast<size_fn>(dlsym(RTLD_DEFAULT, "gdk_window_get_width"));
  auto height = reinterpret_cast<size_fn>(dlsym(RTLD_DEFAULT, "gdk_window_get_height"));
  void *w = window && d.GetHandle() ? window(d.GetHandle()) : nullptr;
  if (!w || !origin || !width || !height) return d.GetScreenRect();
  int x = 0, y = 0;
  origin(w, &x, &y);
  return wxRect(x, y, width(w), height(w));
}

// The program's messages shown in the toolkit's boxes, as a user meets them,
// while it lives.
struct gui_log {
  wxLogGui gui;
  wxLog *before = wxLog::SetActiveTarget(&gui);
  ~gui_log() { wxLog::SetActiveTarget(before); }
};

class open_report_screenshot : public shell_fixture {
protected:
  void SetUp() override {
    shell_fixture::SetUp();
    ASSERT_TRUE(start({"dir=" + home}));
    main_win->Show();
    settle(30);
  }
  // Does what `act` does with the program's messages shown in the toolkit's
  // box, pictured as `picture` and answered with OK; the box's message. A
  // box after it is cancelled and fails the test.
  static wxString picture_box(const std::function<void()> &act, const wxString &picture) {
    bool pictured = false;
    wxString message;
    // Outlives the log, whose end shows what is left in it.
    dialog_user user({{wxString(), 0, wxID_OK}}, [&](wxDialog &d) {
      if (auto *box = dynamic_cast<wxMessageDialogBase *>(&d)) message = box->GetMessage();
      // What taking the picture logs is no message of the program's.
      wxLogNull quiet;
      const wxImage shot = screen_picture(picture);
      pictured = shot.IsOk();
      if (pictured) expect_drawn(shot, native_screen_rect(d), picture.utf8_str());
    });
    {
      gui_log log;
      act();
      log.gui.Flush();
    }
    EXPECT_TRUE(pictured) << picture;
    // One box says all the command had to say.
    wxString all;
    for (const wxString &m : user.seen)
      all += m + "\n---\n";
    EXPECT_EQ(user.seen.size(), 1u) << picture << ":\n" << all;
    return message;
  }
};

void expect_each_line_once(const wxString &said) {
  std::set<wxString> lines;
  for (const wxString &line : wxSplit(said, '\n'))
    if (!line.empty()) EXPECT_TRUE(lines.insert(line).second) << "said twice: " << line;
}

TEST_F(open_report_screenshot, refusal_boxes_lead_with_the_file_and_why_and_say_each_thing_once) {
  std::string out;
  const fs::path made = make_files("make_unusable_geometry.py", "report_shots", &out);
  ASSERT_FALSE(made.empty()) << out;
  const fs::path thumbs = make_files("make_tiff_thumbnails.py", "report_thumbs", &out);
  ASSERT_FALSE(thumbs.empty()) << out;
  const struct {
    fs::path file;
    const char *picture, *reason;
  } cases[] = {
      {made / "nifti_pixdim_zero.nii", "refusal_nifti_pixdim.png", "pixdim[2] of 0 mm"},
      {made / "nrrd_spacings_zero.nrrd", "refusal_nrrd_spacing.png", "spacing of 0 mm"},
      {thumbs / "thumbnail_last.tif", "open_tiff_thumbnail.png", "of another size"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.picture);
    const wxString said =
        picture_box([&] { main_win->try_read_other_file(wxString::FromUTF8(c.file.string())); }, c.picture);
    const wxString first = said.BeforeFirst('\n');
    EXPECT_TRUE(first.Contains(c.file.filename().string())) << said;
    EXPECT_TRUE(first.Contains(c.reason)) << said;
    expect_each_line_once(said);
  }
  fs::remove_all(made);
  fs::remove_all(thumbs);
}

TEST_F(open_report_screenshot, the_thickness_page_of_an_eight_bit_data_file) {
  open_test_directory("ct20");
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  {
    scripted_port port;
    port_guard guard(&port);
    port.files = {path("grey"), path("grey.dq")};
    port.filters = {1, 0}; // "Dorvanix 8-bit data file", then the data file
    port.answers = {wxYES};
    command(ID_FILE_SAVEAS);
    command(ID_FILE_CLOSE);
    command(ID_FILE_OPEN);
  }
  ASSERT_EQ(res->RES_BUF_FRAMES->read(nullptr), 20);
  ASSERT_FALSE(res->RES_BUF_DICOM->read(nullptr));

  // A small closed surface for object 0, chosen on the page.
  res->RES_SURFACE->read(nullptr)[0] = tiny_closed_surface(0, 30);
  updated_object(false, false, true, 0, -1, -1, true);
  base_res_t::make_pending_writes_happen();
  command(ID_TASK_THICKNESS);
  settle(30);
  thickness_task_page &page = *main_win->thick;
  choose(page.current_surface, 1);
  settle(30);
  for (const wxStaticText *label : page.density_labels)
    EXPECT_FALSE(label->GetLabel().Contains("HU")) << label->GetLabel();

  const wxString said = picture_box([&] { click(page.map); }, "thickness_eight_bit.png");
  EXPECT_TRUE(said.Contains("8-bit grey levels")) << said;
  expect_each_line_once(said);
}

} // namespace
