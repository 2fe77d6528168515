#pragma once
// How files of a series are named: the listing of a directory whose position
// is a file's index, and the numbered name that advances the last digit run of
// a path. The reader entry, the directory scan and the series loader all name
// files this way, so an index means the same file to each of them.

#include <wx/string.h>

#include <filesystem>
#include <string>
#include <vector>

// The plain, visible files directly inside a directory (links to files
// included), full paths sorted by name: the one listing in which a frame's
// index names its file, for the directory scan, the frame reads of a folder
// and a data file's frame list alike. Data files stored with it name their
// frames by their places in it, so it lists every such file, whatever its
// kind, and whatever bytes its name holds: the paths are the system's bytes,
// sorted as bytes (path_text gives each as the program holds paths, in the
// locale's form where it has one). The result stays valid until the next
// call.
const std::vector<std::string> &sorted_folder_files(const std::filesystem::path &dir);

// The next listing reads the directory again. A folder's time may not change
// between two writes close together, so a writer that moves the places of the
// files of a listing it relies on calls this.
void forget_folder_files();

// The last run of decimal digits of a path: at most its last 8 digits count
// (digits before them stay in the text in front); the field is the run and the
// blanks that directly follow it.
struct digit_field {
  size_t start = 0;     // first digit that counts
  size_t end = 0;       // one past the last digit
  size_t field_end = 0; // one past the blanks after it
  long value = 0;
};

// False when the path holds no digit.
bool last_digit_field(const wxString &path, digit_field *field);

// The path with the field replaced by k, keeping the field's width: zeros in
// front when the run begins with "0", else blanks behind when the field ends in
// one; a wider number stands unpadded.
wxString name_for_number(const wxString &path, const digit_field &field, long k);
