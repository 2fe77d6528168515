#include "shell_fixture.h"

#include <wx/ffile.h>
#include <wx/html/helpctrl.h>

namespace {
void write_file(const wxString &name, const char *text) {
  wxFFile f(name, "w");
  f.Write(text);
}
} // namespace

TEST_F(shell_fixture, help_books_load_from_the_program_folder) {
  ASSERT_TRUE(start({"dir=" + home}));
  EXPECT_TRUE(main_win->help_loaded) << log.dump();
  EXPECT_EQ(main_win->help_page, "using_kelmorant.htm");
  EXPECT_FALSE(log.contains("Failed to load help file")) << log.dump();
}

TEST_F(shell_fixture, missing_help_book_is_reported_and_help_stays_inactive) {
  ASSERT_TRUE(start({"dir=" + home}));
  log.clear();
  res->RES_EXEC_DIR->write(home); // no books here
  auto *frame = new MainFrame(L"kelmorant", 0, 0, 1000, 700);
  EXPECT_FALSE(frame->help_loaded);
  EXPECT_TRUE(log.has(wxLOG_Error, "Failed to load help file kelmorant_help.zip\nHelp menu item will be inactive."))
      << log.dump();
  wxCommandEvent none;
  frame->OnHelpIndex(none);
  EXPECT_TRUE(log.has(wxLOG_Error, "Failed to load help file kelmorant_help.zip\nHelp menu item is disabled."))
      << log.dump();
  frame->Destroy();
  settle();
}

TEST_F(shell_fixture, version_note_counts_down_in_the_ini) {
  struct {
    const char *stored;
    int answer;
    bool shown;
    const char *count;
    long after;
  } cases[] = {{"RES_DISPLAY_FEATURES=5\n", wxID_OK, true, "2", 73100001},
               {"RES_DISPLAY_FEATURES=73100002\n", wxID_OK, true, "0", 73100003},
               {"RES_DISPLAY_FEATURES=73100000\n", wxID_CANCEL, true, "2", 73100003},
               {"RES_DISPLAY_FEATURES=73100003\n", wxID_OK, false, "", 73100003}};
  for (auto c : cases) {
    write_file(path(".kelmorant.ini"), c.stored);
    boxes.clear();
    box_answer = c.answer;
    ASSERT_TRUE(start({"dir=" + home}));
    boxes.clear();
    // A start one hour after the reference date (the clock of this machine may be later).
    app().version_reminder(wxDateTime(30, wxDateTime::Sep, 2025, 1, 0, 0));
    ASSERT_EQ(boxes.size(), c.shown ? 1u : 0u) << c.stored;
    if (c.shown) {
      EXPECT_EQ(boxes[0].caption, "Kelmorant version history");
      EXPECT_EQ(boxes[0].cancel_label, "Don't display again");
      EXPECT_TRUE(boxes[0].message.EndsWith(wxString::Format("displayed %s more time(s).", c.count)))
          << boxes[0].message;
      EXPECT_EQ(main_win->help_page, "versions.htm");
    }
    EXPECT_EQ(res->RES_DISPLAY_FEATURES->read(nullptr), c.after) << c.stored;
    main_win->Close(true);
    settle();
    app().delete_globals();
    base_res_t::reset_store();
  }
}

TEST_F(shell_fixture, check_for_updates_without_an_address_warns_and_fetches_nothing) {
  ASSERT_TRUE(start({"dir=" + home}));
  log.clear();
  wxCommandEvent none;
  main_win->OnHelpUpdate(none);
  EXPECT_TRUE(log.has(wxLOG_Warning, "Could not access web page with Kelmorant version information.")) << log.dump();
}

TEST_F(shell_fixture, version_check_refuses_addresses_that_are_not_web_addresses) {
  const wxString local = path("versions.htm");
  write_file(local, "<html><head><title>Kelmorant 9.99</title></head><body>new</body></html>");
  write_file(path(".kelmorant.ini"),
             ("VersionPageAddress=" + local + "\nVersionPageSecondAddress=file://" + local + "\n").utf8_str());
  ASSERT_TRUE(start({"dir=" + home}));
  log.clear();
  wxCommandEvent none;
  main_win->OnHelpUpdate(none);
  EXPECT_TRUE(log.has(wxLOG_Warning, "Could not access web page with Kelmorant version information.")) << log.dump();
  EXPECT_FALSE(log.contains("Version 9.99")) << log.dump();
}
