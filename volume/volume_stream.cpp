#include "volume/volume_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>

long volume_stream::compressed_opens = 0;

namespace {
constexpr size_t in_chunk = 1 << 16;
}

bool volume_stream::open(const wxString &path, bool inflate, int64_t start) {
  close();
  file_ = fopen(path.fn_str(), "rb");
  if (!file_) return false;
  if (start > 0 && fseeko(file_, (off_t)start, SEEK_SET) != 0) {
    close();
    return false;
  }
  position_ = 0;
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
    if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) ended_ = true;
  }
  return done;
}

int64_t volume_stream::read(void *buffer, int64_t n) {
  if (!file_ || n <= 0) return 0;
  int64_t got;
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
  scratch_.resize(in_chunk);
  while (n > 0) {
    const int64_t want = std::min<int64_t>(n, (int64_t)scratch_.size());
    const int64_t got = read(scratch_.data(), want);
    if (got < want) return false;
    n -= got;
  }
  return true;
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
