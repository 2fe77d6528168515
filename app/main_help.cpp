// Help books, the online pages, the version check and the About box.

#include "app/kelmorant.h"
#include "app/logic/shell_logic.h"
#include "app/main_frame.h"
#include "app/web_settings.h"
#include "resources/res_catalogue.h"

#include <wx/aboutdlg.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/utils.h>

// Loads the help books at set-up and serves the four Help commands: the index, the online pages,
// the version check and the About box. The set-up must run before the index is asked for, since it
// creates the controller and leaves help_loaded and help_page for that handler to use. The version
// check reads a web page into a modal dialog and, when the user accepts an update, hands over to
// the online handler. Addresses are tested with is_web_address before they are loaded, launched or
// shown as a link.
void MainFrame::set_up_help() {
  help_controller = new wxHtmlHelpController(wxHF_DEFAULT_STYLE, nullptr);
  help_controller->UseConfig(wxConfigBase::Get(), "/");
  help_controller->SetTempDir(wxEmptyString);
  const wxString dir = res->RES_EXEC_DIR->read(nullptr);
  {
    // The inner block ends this silence before the wxLogError below; in the same scope that
    // message would be swallowed too.
    wxLogNull quiet; // the failure is reported below in the program's own words
    help_loaded = help_controller->AddBook(wxFileName(dir, "kelmorant_help.zip"), false);
  }
  if (!help_loaded) wxLogError("Failed to load help file kelmorant_help.zip\nHelp menu item will be inactive.");
  // From here to the end of the function logging is off, so a missing pressure or spine book goes
  // unreported and leaves help_loaded as the main book set it.
  wxLogNull quiet;
  if (res->RES_PRESSURE_TASK->read(nullptr))
    help_controller->AddBook(wxFileName(dir, "kelmorant_pressure_help.zip"), false);
  if (res->RES_SPINE_TASK->read(nullptr)) help_controller->AddBook(wxFileName(dir, "kelmorant_spine_help.zip"), false);
  help_page = "using_kelmorant.htm";
}

void MainFrame::OnHelpIndex(wxCommandEvent &) {
  if (!help_loaded) {
    wxLogError("Failed to load help file kelmorant_help.zip\nHelp menu item is disabled.");
    return;
  }
  help_controller->Display(help_page);
  // Brings a help window that was already open, perhaps behind others, to the front.
  if (help_controller->GetFrame()) help_controller->GetFrame()->Raise();
}

void MainFrame::OnHelpOnline(wxCommandEvent &) {
  const wxString address = home_page_address();
  if (!is_web_address(address)) {
    wxLogWarning("No web address is set for the online Kelmorant pages.");
    return;
  }
  wxLaunchDefaultBrowser(address);
}

namespace {

// Loads a page only from an http(s) address.
bool load_web_page(wxHtmlWindow *html, const wxString &address) {
  // The test comes first, so LoadPage never sees an address that fails it and the caller gets the
  // same false as for a failed load.
  return is_web_address(address) && html->LoadPage(address);
}

} // namespace

void MainFrame::OnHelpUpdate(wxCommandEvent &event) {
  // The dialog lives on the stack and owns its child windows, so the early return below needs no
  // clean-up.
  wxDialog dialog(this, wxID_ANY, "Check for updates", wxDefaultPosition, wxSize(600, 500),
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  auto *html =
      new wxHtmlWindow(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO | wxHW_NO_SELECTION);
  bool loaded = false;
  {
    wxLogNull quiet;
    loaded = load_web_page(html, version_page_address());
    if (!loaded) {
      // The second address is tried only when the first fails. Its page may name another location
      // in its text; that page then replaces it, and if it can't be loaded the whole check counts
      // as failed.
      loaded = load_web_page(html, version_page_second_address());
      if (loaded) {
        const wxString moved = original_location(html->ToText());
        if (!moved.empty()) loaded = load_web_page(html, moved);
      }
    }
  }
  if (!loaded) {
    wxLogWarning("Could not access web page with Kelmorant version information.");
    return;
  }
  html->SetBorders(0);
  // The cells need a layout at a set width, here 600, before their width and height can be read
  // for the window size.
  html->GetInternalRepresentation()->Layout(600);
  html->SetSize(html->GetInternalRepresentation()->GetWidth(), html->GetInternalRepresentation()->GetHeight());
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(html, 1, wxEXPAND | wxALL, 10);

  const wxString title = html->GetOpenedPageTitle();
  wxString latest;
  bool newer = false;
  // StartsWith puts what follows the prefix in latest: a title "Kelmorant 9.9" gives "9.9". This
  // is compared with SVERSION as plain text, not by number. Without the prefix newer stays false
  // and only the OK button is offered.
  if (!title.StartsWith("Kelmorant ", &latest)) {
    wxLogWarning("Could not determine latest Kelmorant version.");
  } else if (latest == SVERSION) {
    wxLogMessage("The version of Kelmorant is already up to date.");
  } else {
    newer = true;
    wxLogWarning("Version %s of Kelmorant is now available.\n\nThe currently running version of Kelmorant is "
                 "%s.\nClick 'update' to visit the download web pages.",
                 latest, SVERSION);
  }
  if (!newer) {
    auto *ok = new wxButton(&dialog, wxID_OK, "OK");
    ok->SetDefault();
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxALL, 10);
  } else {
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"), 0, wxALL, 10);
    row->AddStretchSpacer();
    auto *update = new wxButton(&dialog, wxID_OK, "Update");
    update->SetDefault();
    row->Add(update, 0, wxALIGN_RIGHT | wxALL, 10);
    sizer->Add(row, 0, wxEXPAND);
  }
  dialog.SetSizer(sizer);
  // OK and Update both return wxID_OK, so newer tells them apart.
  if (dialog.ShowModal() == wxID_OK && newer) OnHelpOnline(event);
}

void MainFrame::OnHelpAbout(wxCommandEvent &) {
  wxAboutDialogInfo info;
  info.SetName("Kelmorant");
  info.SetVersion(about_version());
  info.SetDescription("Three-dimensional analysis of medical image data:\n"
                      "contours, surfaces, cortical thickness and density,\n"
                      "shape models, reslicing and scripted batch runs.");
  info.SetCopyright("(C) The Kelmorant developers");
  const wxString home = home_page_address();
  if (is_web_address(home)) info.SetWebSite(home, home);
  wxAboutBox(info, nullptr);
}
