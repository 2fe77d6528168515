#include "volume/volume_stream.h"

#include "volume/mapped_file.h"
#include "volume/raw_file.h"
#include "volume/volume_limits.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

long volume_stream::compressed_opens = 0;
long volume_stream::whole_inflates = 0;

namespace {
constexpr size_t in_chunk = 1 << 16;
// Reading past this many inflated bytes takes the whole file in one pass. A
// header probe reads a few hundred bytes and closes: inflating everything for
// it would cost a full pass for nothing.
constexpr int64_t whole_after = 1 << 16;
// Read pages are given back in steps of at least this, not one call per read.
constexpr int64_t release_step = 1 << 20;
// Pages faulted in per call ahead of the decompressor.
constexpr size_t prefault_chunk = size_t(2) << 20;
// A gzip member: 10-byte header, at least one byte of data, 8-byte trailer.
constexpr int64_t gzip_min_bytes = 19;
// A trailer claiming more than deflate_max_ratio times the compressed bytes
// lies (or the size wrapped past 4 GiB).
using volume_limits::deflate_max_ratio;

// Faults the output mapping in front to back while the decompressor fills it,
// so the kernel's zeroing of fresh pages runs beside the decompression. Only
// page tables change: pages already written keep their contents.
void prefault(unsigned char *p, size_t n, const std::atomic<bool> &stop) {
  for (size_t at = 0; at < n && !stop.load(std::memory_order_relaxed); at += prefault_chunk)
    if (::madvise(p + at, std::min(prefault_chunk, n - at), MADV_POPULATE_WRITE) != 0 && errno == EINVAL) return;
}

// The single gzip member in in[0, in_bytes) inflated into a fresh mapping of
// exactly out_bytes; null when the data is not exactly that (several members,
// trailing bytes, a size or check that does not match, damage).
unsigned char *inflate_whole(const unsigned char *in, size_t in_bytes, size_t out_bytes) {
  void *p = ::mmap(nullptr, out_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto *out = static_cast<unsigned char *>(p);
  libdeflate_decompressor *d = libdeflate_alloc_decompressor();
  bool ok = false;
  if (d) {
    std::atomic<bool> stop{false};
    std::thread faulter;
    try {
      faulter = std::thread([&] { prefault(out, out_bytes, stop); });
    } catch (const std::system_error &) {
      // Without the helper the decompressor faults the pages in itself.
    }
    size_t in_used = 0, out_made = 0;
    const libdeflate_result rc = libdeflate_gzip_decompress_ex(d, in, in_bytes, out, out_bytes, &in_used, &out_made);
    stop.store(true, std::memory_order_relaxed);
    if (faulter.joinable()) faulter.join();
    libdeflate_free_decompressor(d);
    ok = rc == LIBDEFLATE_SUCCESS && in_used == in_bytes && out_made == out_bytes;
  }
  if (!ok) {
    ::munmap(out, out_bytes);
    return nullptr;
  }
  return out;
}
} // namespace

bool volume_stream::open(const wxString &path, bool inflate, int64_t start) {
  close();
  file_ = fopen(path.fn_str(), "rb");
  if (!file_) return false;
  if (start > 0 && fseeko(file_, (off_t)start, SEEK_SET) != 0) {
    close();
    return false;
  }
  position_ = 0;
  start_ = start > 0 ? start : 0;
  ended_ = false;
  if (inflate) {
    z_ = z_stream{};
    // 15 + 32: the largest window, with zlib or gzip framing detected.
    if (inflateInit2(&z_, 15 + 32) != Z_OK) {
      fclose(file_);
      file_ = nullptr;
      return false;
    }
    inflating_ = true;
    in_.resize(in_chunk);
    ++compressed_opens;
  }
  return true;
}

void volume_stream::close() {
  if (inflating_) inflateEnd(&z_);
  inflating_ = false;
  if (file_) fclose(file_);
  file_ = nullptr;
  if (whole_) ::munmap(whole_, (size_t)whole_size_);
  whole_ = nullptr;
  whole_size_ = 0;
  released_ = 0;
  tried_whole_ = false;
  expected_end_ = -1;
  start_ = 0;
  position_ = 0;
  ended_ = false;
  std::vector<unsigned char>().swap(in_);
  std::vector<unsigned char>().swap(scratch_);
}

int64_t volume_stream::inflate_into(unsigned char *out, int64_t n) {
  int64_t done = 0;
  while (done < n && !ended_) {
    if (z_.avail_in == 0) {
      const size_t got = fread(in_.data(), 1, in_.size(), file_);
      if (got == 0) {
        ended_ = true;
        break;
      }
      z_.next_in = in_.data();
      z_.avail_in = (uInt)got;
    }
    const int64_t want = std::min<int64_t>(n - done, UINT_MAX);
    z_.next_out = out + done;
    z_.avail_out = (uInt)want;
    const int rc = inflate(&z_, Z_NO_FLUSH);
    done += want - z_.avail_out;
    if ((rc == Z_STREAM_END && !next_member()) || (rc != Z_OK && rc != Z_BUF_ERROR && rc != Z_STREAM_END))
      ended_ = true;
  }
  return done;
}

bool volume_stream::next_member() {
  // A gzip file of several members (files joined, a block compressor's
  // output) holds their data one after another, as gzip reads it; anything
  // else after a member ends the data.
  if (z_.avail_in < 2) {
    std::memmove(in_.data(), z_.next_in, z_.avail_in);
    z_.next_in = in_.data();
    z_.avail_in += (uInt)fread(in_.data() + z_.avail_in, 1, in_.size() - z_.avail_in, file_);
  }
  return z_.avail_in >= 2 && z_.next_in[0] == 0x1f && z_.next_in[1] == 0x8b && inflateReset(&z_) == Z_OK;
}

void volume_stream::try_whole() {
  tried_whole_ = true;
  // The stream's own file, through the mapping a file cut meanwhile never faults.
  const mapped_file map(fileno(file_));
  if (!map.ok()) return;
  const int64_t file_bytes = (int64_t)map.size();
  const int64_t in_bytes = file_bytes - start_;
  if (in_bytes < gzip_min_bytes) return;
  ::madvise(const_cast<unsigned char *>(map.data()), (size_t)file_bytes, MADV_SEQUENTIAL);
  const unsigned char *in = map.data() + start_;
  if (in[0] == 0x1f && in[1] == 0x8b) {
    // The trailer's size is only the true size modulo 4 GiB, and may lie: the
    // decompression itself checks it and anything else goes on piece by piece.
    const unsigned char *t = in + in_bytes - 4;
    const int64_t size = (int64_t)t[0] | (int64_t)t[1] << 8 | (int64_t)t[2] << 16 | (int64_t)t[3] << 24;
    int64_t most = 0;
    if (size > 0 && size >= position_ && size <= expected_end_ &&
        volume_limits::checked_mul(in_bytes, deflate_max_ratio, &most) && size <= most) {
      whole_ = inflate_whole(in, (size_t)in_bytes, (size_t)size);
      // A file cut while it was inflated goes on piece by piece, to where it
      // ends now.
      if (whole_ && map.cut()) {
        ::munmap(whole_, (size_t)size);
        whole_ = nullptr;
      }
      if (whole_) {
        whole_size_ = size;
        released_ = 0;
        ++whole_inflates;
        std::vector<unsigned char>().swap(in_);
      }
    }
  }
}

// Gives back the whole pages already read, so that memory holds about the
// part of the volume still to come rather than all of it.
void volume_stream::release_read() {
  const int64_t page = (int64_t)::sysconf(_SC_PAGESIZE);
  const int64_t upto = position_ >= whole_size_ ? (whole_size_ + page - 1) / page * page : position_ / page * page;
  if (upto <= released_ || (upto - released_ < release_step && position_ < whole_size_)) return;
  ::madvise(whole_ + released_, (size_t)(upto - released_), MADV_DONTNEED);
  released_ = upto;
}

int64_t volume_stream::read(void *buffer, int64_t n) {
  if (!file_ || n <= 0) return 0;
  if (inflating_ && !tried_whole_ && n >= whole_after - position_) try_whole();
  int64_t got;
  if (whole_) {
    got = std::min(n, whole_size_ - position_);
    std::memcpy(buffer, whole_ + position_, (size_t)got);
    position_ += got;
    release_read();
    return got;
  }
  if (inflating_)
    got = inflate_into(static_cast<unsigned char *>(buffer), n);
  else
    got = (int64_t)fread(buffer, 1, (size_t)n, file_);
  position_ += got;
  return got;
}

bool volume_stream::skip(int64_t n) {
  if (!file_ || n < 0) return false;
  if (n == 0) return true;
  if (!inflating_) {
    if (fseeko(file_, (off_t)n, SEEK_CUR) != 0) return false;
    position_ += n;
    return true;
  }
  if (inflating_ && !tried_whole_ && n >= whole_after - position_) try_whole();
  if (whole_) {
    const int64_t got = std::min(n, whole_size_ - position_);
    position_ += got;
    release_read();
    return got == n;
  }
  scratch_.resize(in_chunk);
  while (n > 0) {
    const int64_t want = std::min<int64_t>(n, (int64_t)scratch_.size());
    const int64_t got = read(scratch_.data(), want);
    if (got < want) return false;
    n -= got;
  }
  return true;
}

int64_t volume_stream::ahead(const unsigned char **at) {
  if (!file_ || !inflating_) return 0;
  if (!tried_whole_) try_whole();
  if (!whole_) return 0;
  *at = whole_ + position_;
  return whole_size_ - position_;
}

std::shared_ptr<const raw_file> volume_stream::plain_file() const {
  if (!file_ || inflating_) return nullptr;
  return raw_file::duplicate(fileno(file_), start_);
}

bool volume_stream::could_hold(int64_t end) const {
  struct stat st;
  if (!file_ || fstat(fileno(file_), &st) != 0) return false;
  const int64_t bytes = (int64_t)st.st_size - start_;
  if (bytes < 0 || end < 0) return false;
  if (!inflating_) return end <= bytes;
  int64_t most;
  return !volume_limits::checked_mul(bytes, deflate_max_ratio, &most) || end <= most;
}

bool is_regular_file(const wxString &path) {
  struct stat st;
  return stat(path.fn_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t file_size_of(const wxString &path) {
  struct stat st;
  if (stat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return (int64_t)st.st_size;
}

bool skip_to_slice(volume_stream &stream, int64_t *last, int64_t index, int64_t stride) {
  int64_t bytes = 0;
  if (index <= *last || !volume_limits::checked_mul(index - *last - 1, stride, &bytes) || !stream.skip(bytes))
    return false;
  *last = index - 1;
  return true;
}
