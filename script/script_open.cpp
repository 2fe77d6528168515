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

  for (const wxString &path : list_matching_files(dir, open_filter_pattern(filter)))
    file_list.push_back(path);
  file_numbers.clear();
  for (size_t i = 0; i < file_list.size(); ++i)
    file_numbers.push_back((int64_t)i + 1);
  if (!range.empty()) {
    std::vector<bool> keep(file_list.size());
    if (ParseRange(range, keep)) {
      size_t kept = 0;
      for (size_t i = 0; i < file_list.size(); ++i) {
        if (!keep[i]) continue;
        file_list[kept] = file_list[i];
        file_numbers[kept] = file_numbers[i];
        ++kept;
      }
      file_list.resize(kept);
      file_numbers.resize(kept);
    }
  }
  WriteMessage(wxString::Format("Parsed %zu files:", file_list.size()), number);
  for (size_t i = 0; i < file_list.size(); ++i)
    WriteMessage(wxString::Format("File %3lld - ", (long long)file_numbers[i]) + file_list[i] + ".", number);
  if (res->RES_SCRIPT_RESULTS_DIR->read(nullptr) == "INITIAL_STATE") {
    res->RES_SCRIPT_RESULTS_DIR->write_no_changeprocs(dir);
    base_res_t::make_pending_writes_happen();
  }
}
