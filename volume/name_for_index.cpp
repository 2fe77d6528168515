/*
 * Turns a path and an index into the path of one file of a series. A directory is indexed by
 * position in its sorted listing, held in one file-wide cache that the file count also uses. Any
 * other path is renumbered: its last digit field is parsed, the index added and the sum written
 * back in its place. An index that names no file gives the path back unchanged.
 */
#include "core/file_names.h"
#include "volume/dicom_utility.h"
#include "volume/name_rules.h"

#include <algorithm>
#include <system_error>

namespace {

// A load asks for every index in turn, so the listing is kept while the
// directory is unchanged.
struct listing_cache {
  std::filesystem::path dir;
  std::filesystem::file_time_type time;
  std::vector<std::string> files;
} cache;

} // namespace

const std::vector<std::string> &sorted_folder_files(const std::filesystem::path &dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Read before the listing, so a change made while it runs leaves an older time in the cache and
  // the next call lists again.
  fs::file_time_type time = fs::last_write_time(dir, ec);
  if (!ec && dir == cache.dir && time == cache.time) return cache.files;
  cache.files.clear();
  cache.dir = dir;
  cache.time = time;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // Kept apart from ec, which the loop tests: one entry whose status fails is skipped without
    // ending the listing.
    std::error_code ec2;
    if (!it->is_regular_file(ec2) || ec2) continue;
    cache.files.push_back(it->path().string());
  }
  std::sort(cache.files.begin(), cache.files.end());
  if (ec) cache.dir.clear(); // an unreadable directory is listed again next time
  return cache.files;
}

void forget_folder_files() { cache.dir.clear(); }

namespace {

bool is_digit(wxUniChar c) { return c >= '0' && c <= '9'; }

} // namespace

bool last_digit_field(const wxString &path, digit_field *field) {
  size_t end = path.length();
  while (end > 0 && !is_digit(path[end - 1]))
    --end;
  if (end == 0) return false;
  size_t start = end;
  while (start > 0 && is_digit(path[start - 1]))
    --start;
  // Eight digits always fit a long: "IM123456789" gives the value 23456789, and the "1" stays in
  // front.
  if (end - start > 8) start = end - 8;
  long value = 0;
  for (size_t i = start; i < end; ++i)
    value = value * 10 + (path[i].GetValue() - '0');
  size_t field_end = end;
  while (field_end < path.length() && path[field_end] == ' ')
    ++field_end;
  *field = {start, end, field_end, value};
  return true;
}

// With k = 12, "a007" becomes "a012"; with k = 9, "a10" becomes "a9", since its field neither
// begins with "0" nor ends in a blank.
wxString name_for_number(const wxString &path, const digit_field &field, long k) {
  const size_t width = field.field_end - field.start;
  wxString number = wxString::Format("%ld", k);
  if (number.length() < width) {
    if (path[field.start] == '0')
      number.Pad(width - number.length(), '0', false);
    else if (field.field_end > field.end)
      number.Pad(width - number.length(), ' ', true);
  }
  return path.Left(field.start) + number + path.Mid(field.field_end);
}

wxString dicom_utility::name_for_index(const wxString &path, long index, bool numbered) {
  std::error_code ec;
  std::filesystem::path p(path_bytes(path));
  if (std::filesystem::is_directory(p, ec)) {
    const std::vector<std::string> &files = sorted_folder_files(p);
    if (index >= 0 && index < (long)files.size()) return path_text(files[index]);
    return path;
  }
  // Here the index is a distance from the number in the path, not a position: "a007" with index 5
  // gives "a012".
  digit_field field;
  if (numbered && last_digit_field(path, &field)) {
    // An index read from a damaged file may lie anywhere: a number that would
    // overflow, or fall below zero, names no file of the run.
    long advanced = 0;
    if (__builtin_add_overflow(field.value, index, &advanced) || advanced < 0) return path;
    return name_for_number(path, field, advanced);
  }
  return path;
}

long dicom_utility::directory_file_count(const wxString &dir) {
  return static_cast<long>(sorted_folder_files(std::filesystem::path(path_bytes(dir))).size());
}
