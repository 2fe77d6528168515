// The chunked gzip writer read back by zlib, Debian's gzip and Python's gzip
// module, and the same bytes whatever the threads and however the input comes.

#include "volume/chunked_gzip.h"
#include "volume_fixture_util.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <zlib.h>

#include <cstdlib>
#include <random>

namespace {

constexpr size_t chunk = chunked_gzip::chunk_bytes;

std::vector<unsigned char> noise(size_t n) {
  std::mt19937 rng(11);
  std::vector<unsigned char> v(n);
  for (unsigned char &b : v)
    b = (unsigned char)rng();
  return v;
}

// Long runs of a few values: deflate finds matches reaching back across the
// chunk boundaries.
std::vector<unsigned char> runs(size_t n) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = (unsigned char)((i / 4099) % 3);
  return v;
}

// Compresses `in` handed over in pieces of `piece` bytes (0: at once).
std::vector<unsigned char> gzip_of(const std::vector<unsigned char> &in, unsigned threads, size_t piece) {
  wxMemoryOutputStream out;
  chunked_gzip zip(out, threads);
  const size_t step = piece ? piece : std::max<size_t>(in.size(), 1);
  for (size_t at = 0; at < in.size(); at += step)
    EXPECT_TRUE(zip.write(in.data() + at, std::min(step, in.size() - at)));
  EXPECT_TRUE(zip.finish());
  std::vector<unsigned char> bytes(out.GetLength());
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// zlib's own gzip reader; the stream must end exactly at the end of the bytes.
bool inflates_to(const std::vector<unsigned char> &gz, const std::vector<unsigned char> &expected) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
  std::vector<unsigned char> out(expected.size() + 64);
  z.next_in = const_cast<Bytef *>(gz.data());
  z.avail_in = (uInt)gz.size();
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  const int r = inflate(&z, Z_FINISH);
  const size_t produced = out.size() - z.avail_out;
  const bool whole = r == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  out.resize(produced);
  return whole && out == expected;
}

uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

struct gzip_case {
  const char *name;
  std::vector<unsigned char> input;
};

TEST(chunked_gzip, others_read_back_the_exact_input) {
  const gzip_case cases[] = {
      {"empty", {}},
      {"one_byte", {42}},
      {"one_chunk", runs(chunk)},
      {"chunk_plus_one", runs(chunk + 1)},
      {"incompressible", noise(3 * chunk + 12345)},
      // Three batches on one thread, two on two.
      {"compressible", runs(9 * chunk + 7)},
  };
  vtest::scratch_dir dir;
  for (const gzip_case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> gz = gzip_of(c.input, 1, 0);
    ASSERT_GE(gz.size(), 18u);
    // The same file on any number of threads, whatever the pieces written.
    EXPECT_EQ(gzip_of(c.input, 8, 65521), gz);
    EXPECT_EQ(gzip_of(c.input, 2, chunk + 1), gz);
    EXPECT_EQ(gzip_of(c.input, 3, 1000), gz);

    const std::vector<unsigned char> header = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), gz.begin()));
    EXPECT_EQ(le32(&gz[gz.size() - 8]), (uint32_t)crc32_z(0, c.input.data(), c.input.size()));
    EXPECT_EQ(le32(&gz[gz.size() - 4]), (uint32_t)c.input.size());
    EXPECT_TRUE(inflates_to(gz, c.input));

    const std::string file = dir / (std::string(c.name) + ".gz"), raw = dir / c.name;
    vtest::spit(file, gz);
    vtest::spit(raw, c.input);
    EXPECT_EQ(std::system(("gzip -t " + file).c_str()), 0);
    EXPECT_EQ(std::system(("zcat " + file + " | cmp -s - " + raw).c_str()), 0);
    EXPECT_EQ(std::system(("/usr/bin/python3 -c 'import gzip, sys; sys.exit(gzip.open(sys.argv[1]).read() != "
                           "open(sys.argv[2], \"rb\").read())' " +
                           file + " " + raw)
                              .c_str()),
              0);
  }
}

// One gzip stream deflated whole at the default level, for comparison.
size_t one_deflate_size(const std::vector<unsigned char> &in) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> out(deflateBound(&z, (uLong)in.size()));
  z.next_in = const_cast<Bytef *>(in.data());
  z.avail_in = (uInt)in.size();
  z.next_out = out.data();
  z.avail_out = (uInt)out.size();
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  deflateEnd(&z);
  return out.size() - z.avail_out;
}

// Every chunk is primed with the input before it, so a pattern that repeats
// across the cuts costs no more than in one long deflate; unprimed, each of
// the four chunks would spend 20000 bytes on the pattern again.
TEST(chunked_gzip, chunks_reach_back_into_the_previous_chunk) {
  std::vector<unsigned char> in = noise(20000);
  while (in.size() < 4 * chunk)
    in.insert(in.end(), in.begin(), in.begin() + 20000);
  const std::vector<unsigned char> gz = gzip_of(in, 4, 0);
  EXPECT_TRUE(inflates_to(gz, in));
  EXPECT_LT(gz.size(), one_deflate_size(in) + 1000);
}

// An output stream whose every write fails, as on a full disk.
class full_disk : public wxOutputStream {
protected:
  size_t OnSysWrite(const void *, size_t) override {
    m_lasterror = wxSTREAM_WRITE_ERROR;
    return 0;
  }
};

TEST(chunked_gzip, a_failed_write_is_reported_to_the_end) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    full_disk out;
    chunked_gzip zip(out, threads);
    const std::vector<unsigned char> in = runs(17 * chunk);
    EXPECT_FALSE(zip.write(in.data(), in.size()));
    EXPECT_FALSE(zip.write(in.data(), 1));
    EXPECT_FALSE(zip.finish());
  }
  full_disk out;
  chunked_gzip short_stream(out, 2);
  EXPECT_TRUE(short_stream.write("abc", 3)); // nothing is written before finish
  EXPECT_FALSE(short_stream.finish());
}

} // namespace
