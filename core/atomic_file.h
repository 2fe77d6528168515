#pragma once
// Every save and export writes its file through this, so that the old file is
// never lost: the new text goes to a temporary file in the target's folder, is
// forced to disk and closed with every error checked, and only then is renamed
// over the old name (rename(2) replaces it in one step, nothing is deleted
// first); the folder is forced to disk after the rename.
//
//   atomic_file f(pass, path);          // pass: the write gate's, naming path
//   if (!f.ok()) ...                    // the temporary could not be made
//   f.stream().Write(bytes, n);         // or wxTextOutputStream(f.stream()) << ...
//   bool ok = f.finish() && f.commit(); // false: the old file is untouched
//
// A file dropped without commit (or discard()) leaves the old file as it was
// and removes the temporary. Saving through a symbolic link replaces the file
// the link points to and keeps the link. A new file gets the permissions of a
// file created normally (0666 less the umask); a replaced one keeps its own.
//
// Two files that belong together (a document and its frames) are finished both
// before either is renamed, then renamed back to back with rename_into_place()
// and their folders forced to disk with sync_folder() after both renames. The
// first keeps its old file (keep_old) so that put_back_old() can undo its rename
// when the second rename fails.
//
// A larger set (a surface with its measure files) goes in place with
// commit_together(): every file finished first, then all renamed, and a failed
// rename puts the ones before it back, so either the whole new set or the
// whole old set is left.
//
// A file the pass does not name is not opened (EPERM): every file goes through
// the write gate first (core/write_gate.h).
//
// The class does not log: callers report failures in their own words; error()
// gives the errno of the first step that failed.

#include "core/write_gate.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

enum class atomic_step { create, write, fsync, close, rename, sync_folder };

// The file a write to path lands in: symbolic links followed (a relative one
// from its own folder) to the file they name, which need not exist yet (a
// dangling link's target is made). *err is set when a link cannot be read.
std::string follow_links(std::string path, int *err);

// For tests: called before each step on the file about to be written (the
// resolved target); a true result makes that step fail with EIO.
extern bool (*atomic_file_fault)(atomic_step step, const wxString &target);

class atomic_file {
public:
  atomic_file(const write_pass &pass, const wxString &path);
  ~atomic_file();
  atomic_file(const atomic_file &) = delete;
  atomic_file &operator=(const atomic_file &) = delete;

  // Whether the temporary was made and nothing has failed since.
  bool ok() const { return error_ == 0; }
  // Buffered; a failed write sets the stream's error and ok() turns false.
  wxOutputStream &stream();
  // Flushes the buffer, fsyncs and closes the temporary. The first failure of
  // any step is kept: finish() is false after any earlier write failed.
  bool finish();
  // rename_into_place() and then sync_folder().
  bool commit();
  // Renames the finished temporary over the target. On failure the temporary
  // is removed and the old file is untouched.
  bool rename_into_place();
  // Forces the rename to disk. False means the new file is in place but may
  // not survive a crash.
  bool sync_folder();
  // Removes the temporary; the old file stays. Nothing to do after a rename.
  // error() then gives `err` (a file left alone on purpose says why).
  void discard(int err = ECANCELED);

  // Before rename_into_place(): keeps the file about to be replaced under a
  // second name (a hard link beside it), removed again with this object. False
  // when there is no old file or the folder allows no hard links.
  bool keep_old();
  // After rename_into_place(): puts the kept old file back in place (or, when
  // there was none, removes the new one) and syncs the folder.
  bool put_back_old();

  // The file that is replaced: the path with symbolic links followed.
  const wxString &target() const { return target_; }
  int error() const { return error_; }

private:
  class fd_stream;
  bool fail(int err);

  wxString target_;
  std::string target_path_, temp_path_, kept_path_; // in the file system's encoding
  int fd_ = -1;
  int error_ = 0;
  bool had_old_ = false, finished_ = false, renamed_ = false;
  std::unique_ptr<fd_stream> stream_;
};

// Writes bytes as the whole new content of path through an atomic_file: true
// once they are in place. On false the old file is as it was and error (when
// given) holds the errno of the step that failed.
bool write_file_atomically(const write_pass &pass, const wxString &path, const std::string &bytes,
                           int *error = nullptr);

// A failure's message: `start` (a sentence without its stop), the file and
// the reason when there is one: "Error writing data file /d/a.dq: No space
// left on device.\n".
wxString file_error_text(const wxString &start, const wxString &file, const wxString &reason);
// The system's reason for an errno; empty for 0.
wxString errno_reason(int err);
// Logs a writer's failure as an error: file_error_text with the reason for err.
void log_file_error(const wxString &start, const wxString &file, int err);

// Renames every finished file of the set into place and syncs their folders.
// False, with every old file back in place as far as the folder allows, when
// any file was not finished or any rename failed.
bool commit_together(const std::vector<atomic_file *> &files);
