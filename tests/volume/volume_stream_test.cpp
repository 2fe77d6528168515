// A compressed volume stream delivers, whichever way it inflates, exactly the
// bytes that zlib's piece-by-piece inflation of the same file gives, and of a
// file of several gzip members the bytes of each in turn.

#include "volume/volume_stream.h"
#include "volume_fixture_util.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Smooth but not constant data, larger than what a header probe reads.
std::vector<unsigned char> pattern(size_t n, unsigned seed) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = (unsigned char)((i * i / 7 + seed * (i / 512)) % 251);
  return v;
}

std::vector<unsigned char> gzip_of(const vtest::scratch_dir &dir, const std::string &name,
                                   const std::vector<unsigned char> &data) {
  vtest::spit(dir / name, data);
  EXPECT_EQ(std::system(("gzip -f -n '" + (dir / name) + "'").c_str()), 0);
  return vtest::slurp(dir / (name + ".gz"));
}

// What zlib's streaming inflation (framing found by itself) yields from the
// bytes from start on, stopping at the end of the first stream or at damage.
std::vector<unsigned char> zlib_streamed(const std::vector<unsigned char> &file, size_t start) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, 15 + 32), Z_OK);
  z.next_in = const_cast<unsigned char *>(file.data() + start);
  z.avail_in = (uInt)(file.size() - start);
  std::vector<unsigned char> out;
  unsigned char buf[4096];
  for (;;) {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    const int rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    if (rc != Z_OK) break;
  }
  inflateEnd(&z);
  return out;
}

struct gz_case {
  const char *name;
  bool whole; // inflated in one pass rather than piece by piece
};

void PrintTo(const gz_case &c, std::ostream *os) { *os << c.name; }

class volume_stream_gz : public ::testing::TestWithParam<gz_case> {};

TEST_P(volume_stream_gz, GivesTheBytesOfStreamingInflation) {
  const gz_case c = GetParam();
  const std::string which = c.name;
  vtest::scratch_dir dir;
  const std::vector<unsigned char> a = pattern(200000, 3), b = pattern(a.size(), 5);
  std::vector<unsigned char> file = gzip_of(dir, "a", a);
  size_t start = 0;
  if (which == "two members") {
    // As `cat a.gz b.gz` joins them; as long as the first, so that the last
    // trailer's size fits it.
    const std::vector<unsigned char> second = gzip_of(dir, "b", b);
    file.insert(file.end(), second.begin(), second.end());
  } else if (which == "size says more") {
    vtest::poke<uint32_t>(file, file.size() - 4, (uint32_t)a.size() + 1);
  } else if (which == "size says less") {
    vtest::poke<uint32_t>(file, file.size() - 4, 100000);
  } else if (which == "size says nothing") {
    vtest::poke<uint32_t>(file, file.size() - 4, 0);
  } else if (which == "truncated") {
    file.resize(file.size() / 2);
  } else if (which == "bad check") {
    file[file.size() - 8] ^= 1;
  } else if (which == "after a header") {
    const std::string header = "text header\n\n";
    file.insert(file.begin(), header.begin(), header.end());
    start = header.size();
  } else if (which == "zlib framing") {
    uLongf n = compressBound(a.size());
    file.assign(n, 0);
    ASSERT_EQ(compress2(file.data(), &n, a.data(), a.size(), 6), Z_OK);
    file.resize(n);
  }
  const std::string path = dir / "data.bin";
  vtest::spit(path, file);
  // A file of two members holds both, as gzip (and nibabel and teem) read it.
  std::vector<unsigned char> expected = zlib_streamed(file, start);
  if (which == "two members") {
    EXPECT_TRUE(expected == a);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  ASSERT_GT(expected.size(), 2000u);

  const long before = volume_stream::whole_inflates;
  volume_stream s;
  ASSERT_TRUE(s.open(path, true, (int64_t)start));
  s.expect_end((int64_t)a.size()); // the reader means to read all the data
  // A header's worth, then a skip, then the rest in slice-sized pieces.
  std::vector<unsigned char> got(300);
  ASSERT_EQ(s.read(got.data(), 300), 300);
  EXPECT_EQ(volume_stream::whole_inflates, before);
  ASSERT_TRUE(s.skip(1000));
  std::vector<unsigned char> piece(50000);
  for (;;) {
    const int64_t n = s.read(piece.data(), (int64_t)piece.size());
    got.insert(got.end(), piece.begin(), piece.begin() + n);
    if (n < (int64_t)piece.size()) break;
  }
  EXPECT_EQ(s.read(piece.data(), 1), 0);
  EXPECT_EQ(s.position(), (int64_t)expected.size());
  EXPECT_EQ(volume_stream::whole_inflates, before + (c.whole ? 1 : 0));

  std::vector<unsigned char> want(expected.begin(), expected.begin() + 300);
  want.insert(want.end(), expected.begin() + 1300, expected.end());
  EXPECT_TRUE(got == want) << "got " << got.size() << " bytes, want " << want.size();
  if (which == "truncated") {
    EXPECT_LT(expected.size(), a.size());
  }
}

INSTANTIATE_TEST_SUITE_P(cases, volume_stream_gz,
                         ::testing::Values(gz_case{"one member", true}, gz_case{"after a header", true},
                                           gz_case{"two members", false}, gz_case{"size says more", false},
                                           gz_case{"size says less", false}, gz_case{"size says nothing", false},
                                           gz_case{"truncated", false}, gz_case{"bad check", false},
                                           gz_case{"zlib framing", false}),
                         [](const ::testing::TestParamInfo<gz_case> &i) {
                           std::string n = i.param.name;
                           for (char &ch : n)
                             if (ch == ' ') ch = '_';
                           return n;
                         });

// A short read of a stream inflated whole leaves the rest for later reads, and
// a skip past the end fails as it did piece by piece.
TEST(volume_stream_whole, SkipPastTheEndFails) {
  vtest::scratch_dir dir;
  const std::vector<unsigned char> a = pattern(150000, 7);
  vtest::spit(dir / "data.bin", gzip_of(dir, "a", a));
  const long before = volume_stream::whole_inflates;
  volume_stream s;
  ASSERT_TRUE(s.open(dir / "data.bin", true));
  s.expect_end((int64_t)a.size());
  ASSERT_TRUE(s.skip(100000));
  EXPECT_EQ(volume_stream::whole_inflates, before + 1);
  unsigned char b[10];
  ASSERT_EQ(s.read(b, 10), 10);
  EXPECT_EQ(0, std::memcmp(b, a.data() + 100000, 10));
  EXPECT_FALSE(s.skip(60000));
  EXPECT_EQ(s.position(), (int64_t)a.size());
}

} // namespace

// A stream whose reader did not say how far it reads, or reads less than the
// file holds (one volume of several, or a trailer claiming more), is never
// inflated whole: only what is read is inflated.
TEST(volume_stream_whole, OnlyWhatTheReaderWillReadIsInflatedWhole) {
  vtest::scratch_dir dir;
  const std::vector<unsigned char> a = pattern(150000, 7);
  vtest::spit(dir / "data.bin", gzip_of(dir, "a", a));
  for (const int64_t end : {int64_t(-1), (int64_t)a.size() - 1, int64_t(100001)}) {
    const long before = volume_stream::whole_inflates;
    volume_stream s;
    ASSERT_TRUE(s.open(dir / "data.bin", true));
    if (end >= 0) s.expect_end(end);
    ASSERT_TRUE(s.skip(100000));
    unsigned char b[10];
    ASSERT_EQ(s.read(b, 10), 10);
    EXPECT_EQ(0, std::memcmp(b, a.data() + 100000, 10));
    EXPECT_EQ(volume_stream::whole_inflates, before) << end;
  }
}
