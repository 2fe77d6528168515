// Saving a file without ever losing the old one: a temporary beside the target,
// fsync and a checked close, then rename(2) and an fsync of the folder.

#include "core/atomic_file.h"

#include <wx/log.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool (*atomic_file_fault)(atomic_step step, const wxString &target) = nullptr;

std::string follow_links(std::string path, int *err) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0 || static_cast<size_t>(n) >= link.size()) {
      *err = n < 0 ? errno : ENAMETOOLONG;
      return path;
    }
    std::string next(link.data(), static_cast<size_t>(n));
    if (next.empty()) {
      *err = ENOENT;
      return path;
    }
    if (next[0] != '/') {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos) next = path.substr(0, slash + 1) + next;
    }
    path = next;
  }
  *err = ELOOP;
  return path;
}

namespace {

std::string folder_of(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporary's name: the target's with a unique ending, in the same folder.
// Its last component, with ".old" added for the file kept by keep_old(), must
// still be a name the folder takes, so the target's part is cut for a long
// name (between two UTF-8 characters).
std::string temporary_name(const std::string &target) {
  const std::string ending = ".XXXXXX", kept_ending = ".old";
  const size_t slash = target.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const long name_max = ::pathconf(folder_of(target).c_str(), _PC_NAME_MAX);
  const size_t limit = name_max > 0 ? static_cast<size_t>(name_max) : NAME_MAX;
  const size_t room = limit > ending.size() + kept_ending.size() ? limit - ending.size() - kept_ending.size() : 1;
  size_t end = target.size();
  if (end - start > room) {
    end = start + room;
    while (end > start + 1 && (static_cast<unsigned char>(target[end]) & 0xC0) == 0x80)
      --end;
  }
  return target.substr(0, end) + ending;
}

// The mode open(2) would give a new file. The mask is read from /proc, as
// setting it to learn it would change it for a moment for every thread.
mode_t new_file_mode() {
  std::FILE *status = std::fopen("/proc/self/status", "re");
  if (status) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return 0666 & ~(mode_t)mask;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

} // namespace

// Collects small writes into one buffer; a write the size of the buffer or
// more goes straight through.
class atomic_file::fd_stream : public wxOutputStream {
public:
  explicit fd_stream(atomic_file &owner) : owner_(owner) {}
  bool flush_buffer() {
    const bool good = put(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (!good) m_lasterror = wxSTREAM_WRITE_ERROR;
    return good;
  }
  void Sync() override { flush_buffer(); }

protected:
  size_t OnSysWrite(const void *data, size_t size) override {
    const char *p = static_cast<const char *>(data);
    bool good = owner_.ok();
    if (good && buffer_.size() + size > capacity) good = flush_buffer();
    if (good && size >= capacity)
      good = put(p, size);
    else if (good)
      buffer_.insert(buffer_.end(), p, p + size);
    if (!good) {
      m_lasterror = wxSTREAM_WRITE_ERROR;
      return 0;
    }
    position_ += static_cast<wxFileOffset>(size);
    return size;
  }
  wxFileOffset OnSysTell() const override { return position_; }

private:
  static constexpr size_t capacity = 1 << 16;

  bool put(const char *p, size_t n) {
    if (!owner_.ok() || owner_.fd_ < 0) return false;
    while (n > 0) {
      if (atomic_file_fault && atomic_file_fault(atomic_step::write, owner_.target_)) return owner_.fail(EIO);
      const ssize_t done = ::write(owner_.fd_, p, n);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return owner_.fail(done < 0 ? errno : EIO);
      p += done;
      n -= static_cast<size_t>(done);
    }
    return true;
  }

  atomic_file &owner_;
  std::vector<char> buffer_;
  wxFileOffset position_ = 0;
};

atomic_file::atomic_file(const write_pass &pass, const wxString &path) : stream_(std::make_unique<fd_stream>(*this)) {
  if (!pass.lets(path)) {
    target_ = path;
    fail(EPERM);
    return;
  }
  int err = 0;
  target_path_ = follow_links(std::string(path.fn_str()), &err);
  target_ = wxString(target_path_.c_str(), *wxConvFileName);
  if (err) {
    fail(err);
    return;
  }
  if (atomic_file_fault && atomic_file_fault(atomic_step::create, target_)) {
    fail(EIO);
    return;
  }
  // A replaced file keeps its permissions; a new one gets those of any new file.
  struct stat st;
  had_old_ = ::stat(target_path_.c_str(), &st) == 0;
  const mode_t mode = had_old_ ? (st.st_mode & 07777) : new_file_mode();
  std::string name = temporary_name(target_path_);
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    fail(errno);
    return;
  }
  temp_path_ = name;
  // Keep the owner and group where we may (root saving a user's file, or a
  // shared group); otherwise the file becomes the saver's, as any new file does.
  if (had_old_ && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(fd_, st.st_uid, st.st_gid) != 0)
    (void)!::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
  if (::fchmod(fd_, mode) != 0) fail(errno);
}

atomic_file::~atomic_file() {
  discard();
  if (!kept_path_.empty()) ::unlink(kept_path_.c_str());
}

wxOutputStream &atomic_file::stream() { return *stream_; }

bool atomic_file::fail(int err) {
  if (error_ == 0) error_ = err;
  return false;
}

bool atomic_file::finish() {
  if (finished_ || fd_ < 0) return fail(EBADF);
  stream_->flush_buffer();
  if (ok() && atomic_file_fault && atomic_file_fault(atomic_step::fsync, target_)) fail(EIO);
  if (ok() && ::fsync(fd_) != 0) fail(errno);
  // The descriptor is gone after close(2) whatever it reports.
  const bool fault = atomic_file_fault && atomic_file_fault(atomic_step::close, target_);
  if (::close(fd_) != 0) fail(errno);
  if (fault) fail(EIO);
  fd_ = -1;
  finished_ = true;
  return ok();
}

bool atomic_file::rename_into_place() {
  if (!finished_ || renamed_ || temp_path_.empty()) return fail(EBADF);
  if (!ok()) return false;
  if (atomic_file_fault && atomic_file_fault(atomic_step::rename, target_)) {
    fail(EIO);
  } else if (::rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
    fail(errno);
  }
  if (!ok()) {
    discard();
    return false;
  }
  renamed_ = true;
  temp_path_.clear();
  return true;
}

bool atomic_file::sync_folder() {
  if (!renamed_) return fail(EBADF);
  if (atomic_file_fault && atomic_file_fault(atomic_step::sync_folder, target_)) return fail(EIO);
  const int dir = ::open(folder_of(target_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail(errno);
  // Some file systems cannot sync a folder; they keep renames in order anyway.
  const bool good = ::fsync(dir) == 0 || errno == EINVAL || errno == ENOTSUP;
  const int err = errno;
  ::close(dir);
  return good || fail(err);
}

bool atomic_file::keep_old() {
  if (!had_old_ || renamed_ || temp_path_.empty() || !kept_path_.empty()) return false;
  // The temporary's name is unique in the folder, and so is this one.
  const std::string kept = temp_path_ + ".old";
  if (::link(target_path_.c_str(), kept.c_str()) != 0) return false;
  kept_path_ = kept;
  return true;
}

bool atomic_file::put_back_old() {
  if (!renamed_) return false;
  if (!kept_path_.empty()) {
    if (::rename(kept_path_.c_str(), target_path_.c_str()) != 0) return false;
    kept_path_.clear();
  } else if (had_old_ || ::unlink(target_path_.c_str()) != 0) {
    return false;
  }
  return sync_folder();
}

bool atomic_file::commit() { return rename_into_place() && sync_folder(); }

void atomic_file::discard(int err) {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  if (!renamed_) fail(err);
}

bool commit_together(const std::vector<atomic_file *> &files) {
  for (atomic_file *f : files)
    if (!f->ok()) return false;
  // Hard links may be refused (some file systems); the set still goes in, only
  // without the way back for the files already renamed.
  for (atomic_file *f : files)
    f->keep_old();
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i]->rename_into_place()) continue;
    while (i-- > 0)
      files[i]->put_back_old();
    return false;
  }
  bool synced = true;
  for (atomic_file *f : files)
    synced = f->sync_folder() && synced;
  return synced;
}

wxString file_error_text(const wxString &start, const wxString &file, const wxString &reason) {
  return start + " " + file + (reason.empty() ? wxString() : ": " + reason) + ".\n";
}

wxString errno_reason(int err) { return err > 0 ? wxSysErrorMsgStr(err) : wxString(); }

void log_file_error(const wxString &start, const wxString &file, int err) {
  wxLogError("%s", file_error_text(start, file, errno_reason(err)));
}

bool write_file_atomically(const write_pass &pass, const wxString &path, const std::string &bytes, int *error) {
  atomic_file file(pass, path);
  if (file.ok()) file.stream().Write(bytes.data(), bytes.size());
  const bool written = file.ok() && file.finish() && file.commit();
  if (!written && error) *error = file.error() ? file.error() : EIO;
  return written;
}
