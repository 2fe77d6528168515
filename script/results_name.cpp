/*
 * Builds names from cleaned pieces, each added with a trailing underscore.
 */
#include "script/results_name.h"

#include "core/file_name_part.h"

#include <wx/filename.h>

wxString results_name(const wxString &data_path, const std::vector<int64_t> &parts, const wxString &tag,
                      const wxString &script_name) {
  const wxFileName file(data_path);
  const wxArrayString dirs = file.GetDirs();
  const int64_t count = (int64_t)dirs.size();
  wxString name;
  // For /a/b/c.dq, with folders a and b, 0 gives c while 1 and -1 both give b; 2 and -2 are out of
  // range and add nothing.
  for (int64_t p : parts) {
    if (p == 0)
      name += file_name_part(file.GetName()) + "_";
    else if (p > 0 && p < count)
      name += file_name_part(dirs[(size_t)p]) + "_";
    else if (p < 0 && p > -count)
      name += file_name_part(dirs[(size_t)(count + p)]) + "_";
  }
  if (!tag.empty()) name += file_name_part(tag) + "_";
  if (!script_name.empty()) name += file_name_part(script_name) + "_";
  name.Replace(" ", "_");
  // Drops the last piece's underscore; without pieces the name stays empty.
  if (!name.empty()) name.RemoveLast();
  return name;
}

wxString results_log_name(const wxString &script_name) {
  return script_name.empty() ? wxString("log.txt") : "log_" + file_name_part(script_name) + ".txt";
}
