#include "volume/raw_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// A block of rows: small enough to stay in a core's cache while it is
// copied and worked on, large enough that a block costs little per byte.
constexpr int64_t block_bytes = 256 << 10;

// A buffer of the calling thread's own of at least `bytes` bytes, kept for
// its next block: a block per reading thread, never a whole volume.
unsigned char *thread_block(int64_t bytes) {
  thread_local std::vector<unsigned char> block;
  if ((int64_t)block.size() < bytes) block.resize((size_t)bytes);
  return block.data();
}

// Four 16-bit samples (or eight bytes) at a time, through 64-bit words.
template <class Word> void copy_words(unsigned char *to, const unsigned char *from, int64_t bytes, Word word) {
  int64_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t w;
    std::memcpy(&w, from + i, 8);
    w = word(w);
    std::memcpy(to + i, &w, 8);
  }
  if (i < bytes) {
    uint64_t w = 0;
    std::memcpy(&w, from + i, (size_t)(bytes - i));
    w = word(w);
    std::memcpy(to + i, &w, (size_t)(bytes - i));
  }
}

} // namespace

std::shared_ptr<const raw_file> raw_file::duplicate(int fd, int64_t base) {
  if (fd < 0 || base < 0) return nullptr;
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  return std::shared_ptr<const raw_file>(new raw_file(copy, base));
}

std::shared_ptr<const raw_file> raw_file::open(const wxString &path) {
  // Non-blocking: a FIFO or device named in a file's place never holds the
  // reader up; only a regular file is taken.
  const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::shared_ptr<const raw_file>(new raw_file(fd, 0));
}

raw_file::~raw_file() { ::close(fd_); }

int64_t raw_file::read_at(void *buffer, int64_t n, int64_t at) const {
  auto *out = static_cast<unsigned char *>(buffer);
  int64_t done = 0, from;
  if (at < 0 || __builtin_add_overflow(base_, at, &from)) return 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, (size_t)(n - done), (off_t)(from + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  return done;
}

int64_t file_slice_bytes::next(int64_t n, const unsigned char **p) {
  unsigned char *block = thread_block(n);
  *p = block;
  const int64_t got = file_.read_at(block, n, at_);
  at_ += got;
  return got;
}

int64_t read_slice_bytes::next(int64_t n, const unsigned char **p) {
  unsigned char *block = thread_block(n);
  *p = block;
  return read_(block, n);
}

int64_t rows_per_block(int64_t row_bytes) {
  return row_bytes <= 0 || row_bytes >= block_bytes ? 1 : block_bytes / row_bytes;
}

void copy_held16(unsigned short *to, const unsigned char *from, int64_t n, bool offset) {
  auto *out = reinterpret_cast<unsigned char *>(to);
  if (!offset)
    std::memcpy(out, from, (size_t)n * 2);
  else
    copy_words(out, from, n * 2, [](uint64_t w) { return w ^ 0x8000800080008000ull; });
}

void copy_held8(unsigned char *to, const unsigned char *from, int64_t n, unsigned char mask) {
  if (mask == 0) {
    std::memcpy(to, from, (size_t)n);
    return;
  }
  const uint64_t masks = 0x0101010101010101ull * mask;
  copy_words(to, from, n, [masks](uint64_t w) { return w ^ masks; });
}

void copy_table16(unsigned short *to, const unsigned char *from, int64_t n, const unsigned short *table) {
  for (int64_t i = 0; i < n; ++i) {
    unsigned short v;
    std::memcpy(&v, from + 2 * i, 2);
    to[i] = table[v];
  }
}

void copy_swapped16(unsigned short *to, const unsigned char *from, int64_t n, bool offset) {
  const uint64_t flip = offset ? 0x8000800080008000ull : 0;
  copy_words(reinterpret_cast<unsigned char *>(to), from, n * 2, [flip](uint64_t w) {
    return (((w & 0x00FF00FF00FF00FFull) << 8) | ((w >> 8) & 0x00FF00FF00FF00FFull)) ^ flip;
  });
}
