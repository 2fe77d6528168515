#pragma once
// Adding to the end of a file without touching what it holds: the file is
// opened for appending, and every write, the sync and the close are checked.
// A write that stops part way is cut off again, so the file keeps its old end
// and no half line is left for the next append to follow.
//
//   appending_file f(pass, path, false); // pass: the write gate's, naming path
//   if (!f.ok()) ...                 // could not be opened (error() says why)
//   if (!f.write_and_close(bytes)) ...

#include "core/write_gate.h"

#include <wx/string.h>

#include <string>

class appending_file {
public:
  // With create a missing file is made (0666 less the umask); without, a
  // missing file is a failure. A file the pass does not name is not opened
  // (EPERM).
  appending_file(const write_pass &pass, const wxString &path, bool create);
  ~appending_file();
  appending_file(const appending_file &) = delete;
  appending_file &operator=(const appending_file &) = delete;

  bool ok() const { return error_ == 0; }
  // The errno of the first step that failed, 0 while none has.
  int error() const { return error_; }
  // Appends all the bytes, forces them to disk and closes the file.
  bool write_and_close(const std::string &bytes);

private:
  int fd_ = -1;
  int error_ = 0;
  long long old_size_ = -1; // -1: not a regular file, nothing to cut back to
};
