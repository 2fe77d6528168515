#pragma once
// A gzip file deflated a chunk at a time on several threads. The stream is cut
// into chunks of a fixed size at fixed offsets; each is deflated on its own at
// zlib's default level, primed with the 32 KiB that precede it and ended on a
// byte boundary, so the pieces join into one deflate stream that every gzip
// reader takes. The cuts depend neither on the number of threads nor on how
// the bytes arrive, so the file is the same byte for byte on one thread or
// many. Input is held a batch of chunks at a time: memory does not grow with
// the length of the stream.
//
//   chunked_gzip zip(file.stream(), load_thread_count());
//   bool ok = zip.write(bytes, n) && ... && zip.finish();

#include <wx/stream.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class chunked_gzip {
public:
  static constexpr size_t chunk_bytes = size_t(1) << 20;
  static constexpr size_t window_bytes = size_t(1) << 15; // deflate's window: the priming before each chunk

  // Writes to out, deflating on up to `threads` threads (0 counts as 1).
  chunked_gzip(wxOutputStream &out, unsigned threads);
  chunked_gzip(const chunked_gzip &) = delete;
  chunked_gzip &operator=(const chunked_gzip &) = delete;

  // Appends n bytes to the stream. False once writing to out has failed or
  // deflate ran out of memory; every later call is then false too.
  bool write(const void *data, size_t n);
  // Deflates what is left and writes the trailer. False on any failure.
  bool finish();

private:
  bool deflate_batch(bool last);
  bool put(const void *data, size_t n);

  wxOutputStream &out_;
  unsigned threads_;
  size_t batch_bytes_;
  // The input before the batch (up to window_bytes) and then the batch.
  std::vector<unsigned char> buffer_;
  size_t before_ = 0, filled_ = 0;
  uint32_t crc_ = 0;
  uint64_t total_ = 0;
  bool header_written_ = false, finished_ = false, ok_ = true;
};
