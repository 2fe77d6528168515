/*
 * Loads GLSL source as text and prepares the strings that go with compiling it. A file is read and
 * decoded whole, then symbols and shared code are spliced in after its version line, and a failed
 * compile's log is wrapped into a message. The only state kept between calls is the flag that
 * holds back repeated unreadable-file warnings.
 */
#include "view3d/shader_source.h"

#include <wx/convauto.h>
#include <wx/log.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

bool unreadable_reported = false;

} // namespace

bool read_shader_file(const wxString &path, wxString &text) {
  // Non-blocking, so that a FIFO placed under the name cannot hold the open.
  const int fd = open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The size is checked before the buffer is allocated, and only a regular file has an st_size
  // that tells how many bytes to expect.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= shader_source_limit;
  std::vector<char> bytes;
  if (ok) {
    bytes.resize(st.st_size);
    size_t got = 0;
    // read may return fewer bytes than asked. An error or an early end, as when the file shrinks
    // after fstat, leaves the count short and the call fails.
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += n;
    }
    ok = got == bytes.size();
  }
  close(fd);
  if (!ok) return false;
  // An empty file succeeds with empty text, while every failure returns earlier and leaves the
  // caller's text untouched.
  text = bytes.empty() ? wxString() : wxString(bytes.data(), wxConvAuto(), bytes.size());
  return true;
}

namespace {

// Each line of `text` to `each`, without its break ("\r\n", "\n" or "\r").
template <class F> void for_each_line(const wxString &text, F each) {
  size_t start = 0;
  const size_t n = text.length();
  while (start < n) {
    size_t end = start;
    while (end < n && text[end] != '\n' && text[end] != '\r')
      ++end;
    each(text.Mid(start, end - start));
    // "\r\n" counts as one break: "a\r\n\nb" gives "a", "" and "b". A final break adds no empty
    // line.
    start = end + (end + 1 < n && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
  }
}

} // namespace

wxString shader_source_text(const wxString &file_text, const wxArrayString &defines, const wxString &prelude) {
  wxString out;
  bool prelude_placed = false;
  for_each_line(file_text, [&](const wxString &line) {
    out << line << '\n';
    if (!line.StartsWith("#version")) return;
    for (const wxString &d : defines)
      out << wxString::Format("#define %s\n", d);
    if (prelude_placed) return;
    prelude_placed = true;
    for_each_line(prelude, [&](const wxString &p) { out << p << '\n'; });
  });
  return out;
}

wxString shader_compile_message(const wxString &path, const wxArrayString &defines, const wxString &log) {
  wxString msg = wxString::Format("Error compiling GLSL file '%s'.\n", path);
  if (!defines.empty()) {
    msg << "\nPre-processor definitions:\n";
    for (const wxString &d : defines)
      msg << wxString::Format(" %s\n", d);
  }
  msg << wxString::Format("\nReported log:\n\n%s", log);
  return msg;
}

wxString shader_driver_log(const std::string &bytes) {
  const wxString utf8 = wxString::FromUTF8(bytes.c_str());
  // FromUTF8 returns an empty string for invalid input, so an empty result from non-empty bytes
  // selects the fallback.
  return utf8.empty() && !bytes.empty() ? wxString::From8BitData(bytes.c_str()) : utf8;
}

void warn_unreadable_shader(const wxString &path) {
  if (unreadable_reported) return;
  unreadable_reported = true;
  wxLogWarning("%s",
               wxString::Format("Could not read the GLSL file '%s'; the views draw without shader programs.", path));
}

void reset_unreadable_shader_warning() { unreadable_reported = false; }
