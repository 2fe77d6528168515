#include "volume/chunked_gzip.h"

#include "core/ordered_workers.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

struct deflated_chunk {
  std::vector<unsigned char> bytes;
  uint32_t crc = 0;
  size_t size = 0; // uncompressed
};

// Raw deflate of one chunk at the default level. The preceding input primes
// the window so matches reach back into it, as one long deflate would; a sync
// flush ends every chunk but the last on a byte boundary with no final block,
// so the next chunk's deflate output simply follows.
deflated_chunk deflate_chunk(const unsigned char *primer, size_t primer_size, const unsigned char *in, size_t size,
                             bool last) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  struct ender {
    z_stream &z;
    ~ender() { deflateEnd(&z); }
  } end_at_exit{z};
  if (primer_size && deflateSetDictionary(&z, primer, (uInt)primer_size) != Z_OK) throw std::bad_alloc();

  deflated_chunk c;
  c.size = size;
  c.crc = (uint32_t)crc32_z(0, in, size);
  // The bound assumes a single Z_FINISH; the flush marker adds a few bytes.
  c.bytes.resize(deflateBound(&z, (uLong)size) + 16);
  z.next_in = const_cast<Bytef *>(in);
  z.avail_in = (uInt)size;
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  size_t used = 0;
  for (;;) {
    z.next_out = c.bytes.data() + used;
    z.avail_out = (uInt)(c.bytes.size() - used);
    const int r = deflate(&z, flush);
    used = c.bytes.size() - z.avail_out;
    if (r == Z_STREAM_ERROR) throw std::bad_alloc();
    if (last ? r == Z_STREAM_END : z.avail_out != 0) break;
    c.bytes.resize(c.bytes.size() * 2);
  }
  c.bytes.resize(used);
  return c;
}

void put_le32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = (unsigned char)(v >> (8 * i));
}

} // namespace

chunked_gzip::chunked_gzip(wxOutputStream &out, unsigned threads)
    : out_(out), threads_(std::max(threads, 1u)),
      // Four chunks a thread keep every worker busy between the pauses in
      // which the next batch is gathered.
      batch_bytes_(chunk_bytes * std::min<size_t>(4 * (size_t)threads_, 64)) {}

bool chunked_gzip::put(const void *data, size_t n) {
  out_.Write(data, n);
  ok_ = ok_ && out_.LastWrite() == n;
  return ok_;
}

bool chunked_gzip::write(const void *data, size_t n) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  while (ok_ && n > 0) {
    // A full batch goes out only once more input shows it does not end the
    // stream: the last chunk is the one that carries the final block.
    if (filled_ == batch_bytes_ && !deflate_batch(false)) return false;
    const size_t k = std::min(n, batch_bytes_ - filled_);
    // The buffer grows with the stream up to a whole batch, so a short
    // stream costs no more than its own length.
    const size_t need = before_ + filled_ + k;
    if (buffer_.size() < need) {
      try {
        buffer_.resize(std::min(window_bytes + batch_bytes_, std::max(need, 2 * buffer_.size())));
      } catch (const std::bad_alloc &) {
        return ok_ = false;
      }
    }
    std::memcpy(buffer_.data() + before_ + filled_, p, k);
    filled_ += k;
    total_ += k;
    p += k;
    n -= k;
  }
  return ok_;
}

bool chunked_gzip::finish() {
  if (finished_ || !ok_) return false;
  finished_ = true;
  if (!deflate_batch(true)) return false;
  unsigned char trailer[8];
  put_le32(trailer, crc_);
  put_le32(trailer + 4, (uint32_t)total_); // the length modulo 2^32
  return put(trailer, sizeof trailer);
}

bool chunked_gzip::deflate_batch(bool last) {
  if (!header_written_) {
    // No name, no time stamp; made on Unix.
    static const unsigned char header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
    header_written_ = true;
    if (!put(header, sizeof header)) return false;
  }
  // An empty stream still needs its one final block.
  const long chunks =
      last ? std::max<long>(1, (long)((filled_ + chunk_bytes - 1) / chunk_bytes)) : (long)(filled_ / chunk_bytes);
  const unsigned char *base = buffer_.data() + before_;
  try {
    run_ordered<deflated_chunk>(
        chunks, threads_,
        [&](long k) {
          const size_t start = (size_t)k * chunk_bytes;
          const size_t primer = k == 0 ? before_ : window_bytes;
          return deflate_chunk(base + start - primer, primer, base + start, std::min(chunk_bytes, filled_ - start),
                               last && k == chunks - 1);
        },
        [&](long, deflated_chunk c) {
          crc_ = (uint32_t)crc32_combine(crc_, c.crc, (z_off_t)c.size);
          return put(c.bytes.data(), c.bytes.size());
        });
  } catch (const std::bad_alloc &) {
    ok_ = false;
  }
  if (!ok_ || last) return ok_;
  // The end of this batch primes the first chunk of the next.
  const size_t keep = std::min(window_bytes, before_ + filled_);
  std::memmove(buffer_.data(), buffer_.data() + before_ + filled_ - keep, keep);
  before_ = keep;
  filled_ = 0;
  return true;
}
