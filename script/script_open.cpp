// The `open` line: an optional range, a folder and a filter add data files to
// the file list.

#include "resources/res_catalogue.h"
#include "script/file_listing.h"
#include "script/script.h"
#include "script/script_text.h"

void Script::ParseOpen(script_line &line, int number) {
  if (!body.empty()) WriteError("Open does not preceed the first body command.", number);

  // A first word that starts with a number up to a range character is a range.
  wxString range;
  if (line.more()) {
    const wxString rest = line.text.Mid(line.starts[line.next]);
    const size_t cut = rest.find_first_of(" ,;-:");
    int64_t first = 0;
    if (decimal_integer(rest.Left(cut == wxString::npos ? rest.length() : cut), &first)) range = line.take();
  }

  wxString dir;
  if (!CheckForQuotes(line, dir)) WriteError("Internal quote in open dir string: " + dir, -1);
  if (!folder_exists(dir)) WriteError("Directory path doesn't exist." + dir, number);
  wxString filter;
  if (!CheckForQuotes(line, filter)) WriteError("Internal quote in filter string: " + filter, -1);
  if (filter.empty()) filter = "*";
  if (!success) return;

  const wxString pattern = open_filter_pattern(filter);
  const size_t before = file_list.size();
  for (const wxString &path : list_matching_files(dir, pattern))
    file_list.push_back(path);
  const size_t listed = file_list.size() - before;
  size_t kept_here = listed; // of this line's files, those the range keeps
  file_numbers.clear();
  for (size_t i = 0; i < file_list.size(); ++i)
    file_numbers.push_back((int64_t)i + 1);
  if (!range.empty()) {
    std::vector<bool> keep(file_list.size());
    if (ParseRange(range, keep)) {
      size_t kept = 0;
      kept_here = 0;
      for (size_t i = 0; i < file_list.size(); ++i) {
        if (!keep[i]) continue;
        kept_here += i >= before;
        file_list[kept] = file_list[i];
        file_numbers[kept] = file_numbers[i];
        ++kept;
      }
      file_list.resize(kept);
      file_numbers.resize(kept);
    }
  }
  // A body run for no file would run on whatever document is open, and its
  // saves would land beside it: an open that finds nothing is a mistake.
  if (listed == 0) {
    WriteError("Open lists no file: no file under " + dir + " matches " + pattern + ".", number);
    return;
  }
  if (kept_here == 0) {
    WriteError(wxString::Format("Open lists no file: none of the %zu files under ", listed) + dir + " matching " +
                   pattern + " is in the range " + range + ".",
               number);
    return;
  }
  WriteMessage(wxString::Format("Parsed %zu files:", file_list.size()), number);
  for (size_t i = 0; i < file_list.size(); ++i)
    WriteMessage(wxString::Format("File %3lld - ", (long long)file_numbers[i]) + file_list[i] + ".", number);
  if (res->RES_SCRIPT_RESULTS_DIR->read(nullptr) == "INITIAL_STATE") {
    res->RES_SCRIPT_RESULTS_DIR->write_no_changeprocs(dir);
    base_res_t::make_pending_writes_happen();
  }
}
