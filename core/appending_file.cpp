/*
 * Notes the file's size on opening, then writes, syncs and closes in one call; the first errno is
 * kept and skips the steps after it, except the cut back and the close.
 */
#include "core/appending_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

appending_file::appending_file(const write_pass &pass, const wxString &path, bool create) {
  if (!pass.lets(path)) {
    error_ = EPERM;
    return;
  }
  fd_ = ::open(path.fn_str(), O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  struct stat before {};
  if (::fstat(fd_, &before) != 0) {
    error_ = errno;
    return;
  }
  if (S_ISREG(before.st_mode)) old_size_ = before.st_size;
}

appending_file::~appending_file() {
  if (fd_ >= 0) ::close(fd_);
}

bool appending_file::write_and_close(const std::string &bytes) {
  if (fd_ < 0) return false;
  for (size_t done = 0; error_ == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no bytes counts as EIO, or the loop could spin forever.
    if (n <= 0)
      error_ = n < 0 ? errno : EIO;
    else
      done += (size_t)n;
  }
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  // If 30 of 50 bytes reached a 100-byte file, its size goes from 130 back to 100.
  if (error_ != 0 && old_size_ >= 0) (void)::ftruncate(fd_, old_size_);
  const int fd = fd_;
  // Cleared so that the destructor does not close the descriptor again.
  fd_ = -1;
  if (::close(fd) != 0 && error_ == 0) error_ = errno;
  return error_ == 0;
}
