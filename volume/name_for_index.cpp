#include "volume/dicom_utility.h"
#include "volume/name_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <system_error>

namespace {

// Whether a file is DICOM by its first bytes: "DICM" after the 128-byte
// preamble, or, in a file without one, a first element of the identifying
// group 0008 or the meta group 0002 (either byte order) with an explicit VR of
// two capitals or an implicit length within the file.
bool starts_as_dicom(const std::string &path, int64_t size) {
  std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) return false;
  unsigned char b[132];
  const size_t n = std::fread(b, 1, sizeof b, f.get());
  if (n == sizeof b && std::memcmp(b + 128, "DICM", 4) == 0) return true;
  if (n < 8) return false;
  const unsigned little = b[0] | b[1] << 8, big = b[0] << 8 | b[1];
  if (little != 0x0008 && little != 0x0002 && big != 0x0008) return false;
  const auto capital = [](unsigned char c) { return c >= 'A' && c <= 'Z'; };
  const uint32_t length = b[4] | b[5] << 8 | b[6] << 16 | (uint32_t)b[7] << 24;
  return (capital(b[4]) && capital(b[5])) || (int64_t)length <= size;
}

// What each file was found to be, kept while it is the same file: a listing
// looks again only at files that are new or changed, so listing a folder
// again after a save opens none of its slices.
struct known_file {
  dev_t dev;
  ino_t ino;
  int64_t size;
  int64_t modified_ns;
  bool dicom;
};
std::map<std::string, known_file> kinds;

bool is_dicom_file(const std::string &path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  const int64_t modified = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
  const auto at = kinds.find(path);
  if (at != kinds.end() && at->second.dev == st.st_dev && at->second.ino == st.st_ino &&
      at->second.size == (int64_t)st.st_size && at->second.modified_ns == modified)
    return at->second.dicom;
  const bool dicom = starts_as_dicom(path, (int64_t)st.st_size);
  kinds[path] = {st.st_dev, st.st_ino, (int64_t)st.st_size, modified, dicom};
  return dicom;
}

// A load asks for every index in turn, so the listing is kept while the
// directory is unchanged.
struct listing_cache {
  std::filesystem::path dir;
  std::filesystem::file_time_type time;
  std::vector<std::string> files;
  bool dicom_only = false;
} cache;

const listing_cache &listing_of(const std::filesystem::path &dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_time_type time = fs::last_write_time(dir, ec);
  if (!ec && dir == cache.dir && time == cache.time) return cache;
  cache.files.clear();
  cache.dir = dir;
  cache.time = time;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code ec2;
    if (!it->is_regular_file(ec2) || ec2) continue;
    cache.files.push_back(it->path().string());
  }
  std::sort(cache.files.begin(), cache.files.end());
  std::vector<std::string> dicom;
  for (const std::string &file : cache.files)
    if (is_dicom_file(file)) dicom.push_back(file);
  cache.dicom_only = !dicom.empty();
  if (cache.dicom_only) cache.files = std::move(dicom);
  if (ec) cache.dir.clear(); // an unreadable directory is listed again next time
  return cache;
}

} // namespace

const std::vector<std::string> &sorted_series_files(const std::filesystem::path &dir) { return listing_of(dir).files; }

bool lists_dicom_files_only(const std::filesystem::path &dir) { return listing_of(dir).dicom_only; }

void forget_series_files() { cache.dir.clear(); }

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
  std::filesystem::path p(path.utf8_string());
  if (std::filesystem::is_directory(p, ec)) {
    const std::vector<std::string> &files = sorted_series_files(p);
    if (index >= 0 && index < (long)files.size()) return wxString::FromUTF8(files[index]);
    return path;
  }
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
  return static_cast<long>(sorted_series_files(std::filesystem::path(dir.utf8_string())).size());
}
