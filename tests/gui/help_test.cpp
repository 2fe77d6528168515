/*
 * Drives the help features of a started program: loading the help books, showing the version note,
 * looking for updates and following links in the help window. The tests first write any settings
 * they need to .kelmorant.ini in the fixture's folder, then call start, and after that judge the
 * outcome by the fixture's log, its recorded boxes and the frame's help_page. The last test reads
 * the help window itself, taking copies of the page shown before it loads another.
 */
#include "shell_fixture.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/ffile.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>

#include <set>

namespace {
// Mode "w" empties an existing file, so a second call replaces the earlier settings. The file is
// closed on return, so the text is on disk before a following start.
void write_help_file(const wxString &name, const char *text) {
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
  // Drops the messages of the normal start, so that what is found below comes from the second
  // frame.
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
  // A top-level window is not deleted at once by Destroy but queued, hence the settle after it.
  frame->Destroy();
  settle();
}

TEST_F(shell_fixture, version_note_counts_down_in_the_ini) {
  // The stored number rises with each showing: 73100002 answered with OK announces 0 more and
  // becomes 73100003, at which nothing is shown. Cancel goes from 73100000 straight to that end
  // value. The unrelated value 5 acts like 73100000: 2 more, then 73100001.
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
    write_help_file(path(".kelmorant.ini"), c.stored);
    boxes.clear();
    box_answer = c.answer;
    ASSERT_TRUE(start({"dir=" + home}));
    // The start may have shown boxes of its own; only those of the direct call below are to be
    // counted.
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
    // The cases share one test, so the frame, the globals and the store must go before the next
    // start reads its own ini.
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
  // The page exists and carries a higher version, so the warning can't be put down to a missing
  // file.
  write_help_file(local, "<html><head><title>Kelmorant 9.99</title></head><body>new</body></html>");
  write_help_file(path(".kelmorant.ini"),
                  ("VersionPageAddress=" + local + "\nVersionPageSecondAddress=file://" + local + "\n").utf8_str());
  ASSERT_TRUE(start({"dir=" + home}));
  log.clear();
  wxCommandEvent none;
  main_win->OnHelpUpdate(none);
  EXPECT_TRUE(log.has(wxLOG_Warning, "Could not access web page with Kelmorant version information.")) << log.dump();
  EXPECT_FALSE(log.contains("Version 9.99")) << log.dump();
}

namespace {

// Walks siblings in the loop and children by recursion; a null cell ends either, so an empty page
// adds nothing. The set keeps one entry for a link spread over several cells.
void links_of(const wxHtmlCell *cell, std::set<wxString> *out) {
  for (; cell; cell = cell->GetNext()) {
    if (const wxHtmlLinkInfo *link = cell->GetLink()) out->insert(link->GetHref());
    links_of(cell->GetFirstChild(), out);
  }
}

// The page the window shows as text, its title and the links it holds.
struct shown_page {
  wxString location, title, text;
  std::set<wxString> links;
};

// The result holds copies, so it stays usable after the window loads another page and drops these
// cells.
shown_page shown(wxHtmlWindow &html) {
  shown_page p{html.GetOpenedPage(), html.GetOpenedPageTitle(), html.ToText(), {}};
  links_of(html.GetInternalRepresentation(), &p.links);
  return p;
}

} // namespace

// Every page of every book is laid out as HTML (its title is the page's own, no
// mark-up shows as text) and every link on it opens a page that is laid out too.
TEST_F(shell_fixture, help_pages_show_formatted_with_working_links) {
  write_help_file(path(".kelmorant.ini"), "RES_PRESSURE_TASK=1\nRES_SPINE_TASK=1\n");
  ASSERT_TRUE(start({"dir=" + home}));
  wxCommandEvent none;
  main_win->OnHelpIndex(none);
  settle(40);
  wxHtmlHelpWindow *help = main_win->help_controller->GetHelpWindow();
  ASSERT_NE(help, nullptr);
  wxHtmlWindow &html = *help->GetHtmlWindow();
  const shown_page first = shown(html);
  EXPECT_TRUE(first.location.EndsWith("kelmorant_help.zip#zip:using_kelmorant.htm")) << first.location;
  EXPECT_EQ(first.title.utf8_string(), "Using Kelmorant");

  // What a user sees at the first page.
  wxFrame *frame = main_win->help_controller->GetFrame();
  ASSERT_NE(frame, nullptr);
  frame->SetSize(900, 650);
  // The picture is copied from the screen, so the frame has to be on top and painted first.
  frame->Raise();
  settle(40);
  const wxRect area = frame->GetScreenRect();
  wxBitmap grab(area.width, area.height);
  {
    // The inner block ends the memory DC, which releases the bitmap before it is converted.
    wxScreenDC screen;
    wxMemoryDC memory(grab);
    memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
  }
  EXPECT_TRUE(grab.ConvertToImage().SaveFile("help_page.png", wxBITMAP_TYPE_PNG));

  const wxHtmlHelpDataItems &contents = help->GetData()->GetContentsArray();
  // Stops here if contents are lacking, since the loop below would otherwise pass with little or
  // nothing checked.
  ASSERT_GE(contents.size(), 25u); // the three books
  int links = 0;
  for (size_t k = 0; k < contents.size(); ++k) {
    const wxHtmlHelpDataItem &item = contents[k];
    ASSERT_TRUE(html.LoadPage(item.GetFullPath())) << item.GetFullPath();
    const shown_page page = shown(html);
    // A page without a title can be given its location instead, so "#zip:" in the title counts as
    // no title.
    EXPECT_FALSE(page.title.empty() || page.title.Contains("#zip:")) << page.location;
    EXPECT_FALSE(page.text.Contains("<")) << page.location << "\n" << page.text;
    EXPECT_FALSE(page.links.empty()) << page.location;
    for (const wxString &href : page.links) {
      // The previous click left another page open, and a relative link or "#anchor" is resolved
      // against the open page.
      ASSERT_TRUE(html.LoadPage(item.GetFullPath()));
      html.OnLinkClicked(wxHtmlLinkInfo(href));
      // For a link to another page, href "versions.htm" needs a location ending in
      // "#zip:versions.htm".
      const shown_page target = shown(html);
      // A link within the page scrolls to its anchor.
      if (href.StartsWith("#"))
        EXPECT_TRUE(target.location == page.location && html.GetOpenedAnchor() == href.Mid(1))
            << page.location << " -> " << href;
      else
        EXPECT_TRUE(target.location.EndsWith("#zip:" + href)) << page.location << " -> " << href;
      EXPECT_FALSE(target.title.empty() || target.title.Contains("#zip:")) << page.location << " -> " << href;
      EXPECT_FALSE(target.text.Contains("<")) << target.location;
      ++links;
    }
  }
  EXPECT_GT(links, 0);
}
