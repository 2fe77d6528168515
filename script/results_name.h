#pragma once
// The name a script gives the results of one data file: chosen parts of the
// file's path, the write tag and the script name, joined by "_".

#include <cstdint>
#include <vector>
#include <wx/string.h>

// Path part 0 is the file's name without folder and extension; p > 0 the p-th folder
// from the root (counted from 0), p < 0 the folder -p places up from the file.
wxString results_name(const wxString &data_path, const std::vector<int64_t> &parts, const wxString &tag,
                      const wxString &script_name);

// The results file's name: "log", "_" and the script name when it has one, ".txt".
wxString results_log_name(const wxString &script_name);
