#include "dicom_files.h"
#include "volume/dicom_parse.h"
#include "volume/jpeglossless.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The first frame's stream of an encapsulated fixture.
std::vector<unsigned char> stream_of(const std::string &name, dicom_header *hp = nullptr) {
  auto data = file_bytes(dicom_fixture(name));
  dicom_header h;
  EXPECT_EQ(dicom_parse(data.data(), data.size(), h), dicom_parse_result::pixel_data) << name;
  EXPECT_FALSE(h.fragments.empty()) << name;
  if (h.fragments.empty()) return {};
  if (hp) *hp = h;
  return std::vector<unsigned char>(data.begin() + h.fragments[0].offset,
                                    data.begin() + h.fragments[0].offset + h.fragments[0].length);
}

// A minimal lossless JPEG writer for streams the tools do not make (restart
// intervals, predictor 0, 1 x 1 images). Every category 0..16 gets a 5-bit code.
struct test_encoder {
  test_encoder(int w, int h) : width(w), height(h) {}
  int width, height, precision = 16, predictor = 1, pt = 0;
  int restart_interval = 0; // in MCUs (columns)
  std::vector<unsigned char> out;
  uint32_t acc = 0;
  int nacc = 0;

  void put_bits(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; i--) {
      acc = acc << 1 | ((v >> i) & 1);
      if (++nacc == 8) flush_byte();
    }
  }
  void flush_byte() {
    out.push_back((unsigned char)acc);
    if ((acc & 0xff) == 0xff) out.push_back(0);
    acc = 0;
    nacc = 0;
  }
  void pad() {
    while (nacc)
      put_bits(1, 1);
  }
  void marker(int m) { out.insert(out.end(), {0xff, (unsigned char)m}); }
  void u16(int v) { out.insert(out.end(), {(unsigned char)(v >> 8), (unsigned char)v}); }

  void diff(int d) {
    d &= 0xffff;
    if (d == 32768) return put_bits(16, 5);
    int sd = d > 32768 ? d - 65536 : d;
    int mag = sd < 0 ? -sd : sd, s = 0;
    while (mag >> s)
      s++;
    put_bits(s, 5);
    if (s) put_bits(sd < 0 ? sd + (1 << s) - 1 : sd, s);
  }

  std::vector<unsigned char> encode(const std::vector<uint16_t> &img) {
    marker(0xd8);
    marker(0xc4);
    u16(2 + 17 + 17);
    out.push_back(0);
    for (int l = 1; l <= 16; l++)
      out.push_back(l == 5 ? 17 : 0);
    for (int s = 0; s <= 16; s++)
      out.push_back((unsigned char)s);
    if (restart_interval) {
      marker(0xdd);
      u16(4);
      u16(restart_interval);
    }
    marker(0xc3);
    u16(11);
    out.push_back((unsigned char)precision);
    u16(height);
    u16(width);
    out.insert(out.end(), {1, 7, 0x11, 0});
    marker(0xda);
    u16(8);
    out.insert(out.end(), {1, 7, 0x00, (unsigned char)predictor, 0, (unsigned char)pt});
    int restart_rows = restart_interval ? restart_interval / width : 0, rst = 0;
    bool first_row = true;
    for (int r = 0; r < height; r++) {
      if (restart_rows && r && r % restart_rows == 0) {
        pad();
        marker(0xd0 + rst);
        rst = (rst + 1) & 7;
        first_row = true;
      }
      for (int c = 0; c < width; c++) {
        int x = img[r * width + c] >> pt;
        int ra = c ? img[r * width + c - 1] >> pt : 0;
        int rb = r ? img[(r - 1) * width + c] >> pt : 0;
        int rc = r && c ? img[(r - 1) * width + c - 1] >> pt : 0;
        int p;
        if (first_row)
          p = c ? ra : 1 << (precision - pt - 1);
        else if (!c)
          p = rb;
        else {
          switch (predictor) {
          case 1:
            p = ra;
            break;
          case 2:
            p = rb;
            break;
          case 3:
            p = rc;
            break;
          case 4:
            p = ra + rb - rc;
            break;
          case 5:
            p = ra + ((rb - rc) >> 1);
            break;
          case 6:
            p = rb + ((ra - rc) >> 1);
            break;
          case 7:
            p = (ra + rb) >> 1;
            break;
          default:
            p = 0;
            break;
          }
        }
        diff(x - p);
      }
      first_row = false;
    }
    pad();
    marker(0xd9);
    return out;
  }
};

std::vector<uint16_t> decode16(const std::vector<unsigned char> &s, long w, long h, int *result) {
  std::vector<uint16_t> px((size_t)w * h, 0xabcd);
  *result = JPEGLosslessDecodeImage(s.data(), reinterpret_cast<unsigned char *>(px.data()), 16, (long)s.size(), w, h);
  return px;
}

} // namespace

// dcmcjpeg's and gdcmconv's lossless streams of a signed 16-bit CT slice decode
// to the tools' own decodes, bit for bit.
TEST(jpeglossless, decodes_tool_streams_of_16_bit_data_as_the_tools_do) {
  for (const char *n :
       {"ct_sv1", "ct_sv2", "ct_sv3", "ct_sv4", "ct_sv5", "ct_sv6", "ct_sv7", "ct_sv1_pt2", "ct_sv6_pt3", "ct_gdcm"}) {
    auto s = stream_of(std::string("jpeg/") + n + ".dcm");
    int r;
    auto px = decode16(s, 32, 32, &r);
    EXPECT_EQ(r, 0) << n;
    EXPECT_EQ(px, ref16(n)) << n;
  }
}

TEST(jpeglossless, decodes_8_bit_grey_and_three_component_streams) {
  for (const char *n : {"grey8_sv1", "grey8_sv7"}) {
    auto s = stream_of(std::string("jpeg/") + n + ".dcm");
    std::vector<unsigned char> px(32 * 32);
    EXPECT_EQ(JPEGLosslessDecodeImage(s.data(), px.data(), 8, (long)s.size(), 32, 32), 0) << n;
    EXPECT_EQ(px, ref_bytes(n)) << n;
  }
  auto s = stream_of("jpeg/rgb8_sv1.dcm");
  std::vector<unsigned char> rgb(16 * 16 * 3), first(16 * 16);
  EXPECT_EQ(JPEGLosslessDecodeImage(s.data(), rgb.data(), 24, (long)s.size(), 16, 16), 0);
  EXPECT_EQ(rgb, ref_bytes("rgb8_sv1"));
  // Format 8 on the same stream gives the first component alone.
  EXPECT_EQ(JPEGLosslessDecodeImage(s.data(), first.data(), 8, (long)s.size(), 16, 16), 0);
  for (int i = 0; i < 16 * 16; i++)
    ASSERT_EQ(first[i], rgb[3 * i]) << i;
}

TEST(jpeglossless, refuses_streams_that_are_not_lossless_or_do_not_fit) {
  // A baseline stream: its AC table stops the decode, silently (the reader
  // tries this decoder first on every JPEG frame).
  auto base = stream_of("jpeg/grey8_baseline.dcm");
  std::vector<unsigned char> px(32 * 32 * 3);
  testing::internal::CaptureStderr();
  EXPECT_EQ(JPEGLosslessDecodeImage(base.data(), px.data(), 8, (long)base.size(), 32, 32), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  auto s = stream_of("jpeg/ct_sv1.dcm");
  int r;
  // A frame header that disagrees with the destination's rows and columns.
  auto out = decode16(s, 32, 16, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(out[0], 0xabcd); // nothing written
  decode16(s, 31, 32, &r);
  EXPECT_EQ(r, -1);
  // Format 24 needs three components; unknown formats; not a JPEG stream.
  EXPECT_EQ(JPEGLosslessDecodeImage(s.data(), px.data(), 24, (long)s.size(), 32, 32), -1);
  EXPECT_EQ(JPEGLosslessDecodeImage(s.data(), px.data(), 12, (long)s.size(), 32, 32), -1);
  std::vector<unsigned char> junk(s.begin() + 2, s.end());
  decode16(junk, 32, 32, &r);
  EXPECT_EQ(r, -1);
  // A selection value that names no predictor.
  test_encoder e8{4, 4};
  e8.predictor = 8;
  decode16(e8.encode(std::vector<uint16_t>(16, 300)), 4, 4, &r);
  EXPECT_EQ(r, -1);
  // Every cut into the entropy-coded data fails (never zeros passed off as pixels)
  // and reads nothing past the end; without the end marker and the fill bytes
  // before it, the stream still decodes.
  ASSERT_GE(s.size(), 2u);
  ASSERT_EQ(s[s.size() - 1], 0xd9);
  size_t data_end = s.size() - 1;
  while (data_end > 0 && s[data_end - 1] == 0xff)
    --data_end;
  for (size_t cut = 0; cut < data_end; cut += 7) {
    std::vector<unsigned char> part(s.begin(), s.begin() + cut);
    decode16(part, 32, 32, &r);
    EXPECT_EQ(r, -1) << cut;
  }
  std::vector<unsigned char> last_byte_cut(s.begin(), s.begin() + data_end - 1);
  decode16(last_byte_cut, 32, 32, &r);
  EXPECT_EQ(r, -1);
  std::vector<unsigned char> no_eoi(s.begin(), s.begin() + data_end);
  decode16(no_eoi, 32, 32, &r);
  EXPECT_EQ(r, 0);
}

TEST(jpeglossless, follows_the_reconstruction_rules) {
  // 1 x 1, P = 8: 128 + d.
  test_encoder e1{1, 1};
  e1.precision = 8;
  std::vector<uint16_t> one = {200};
  auto s = e1.encode(one);
  std::vector<unsigned char> b(1);
  EXPECT_EQ(JPEGLosslessDecodeImage(s.data(), b.data(), 8, (long)s.size(), 1, 1), 0);
  EXPECT_EQ(b[0], 200);
  // A first difference of category 16 starts at 32768 + 32768 = 0.
  test_encoder e2{1, 1};
  std::vector<uint16_t> zero = {0};
  s = e2.encode(zero);
  EXPECT_EQ(s[s.size() - 3], 0x87); // 5-bit code 16 then padding ones: 10000111
  int r;
  EXPECT_EQ(decode16(s, 1, 1, &r), zero);
  EXPECT_EQ(r, 0);

  // Every predictor, with and without restart intervals of whole rows
  // (numbers wrap after RST7: 24 rows, 2 rows each).
  std::vector<uint16_t> img(13 * 24);
  for (size_t i = 0; i < img.size(); i++)
    img[i] = (uint16_t)((i * 7919u) ^ (i << 9));
  for (int psv = 0; psv <= 7; psv++) {
    for (int rows : {0, 1, 2}) {
      test_encoder e{13, 24};
      e.predictor = psv;
      e.restart_interval = rows * 13;
      auto st = e.encode(img);
      EXPECT_EQ(decode16(st, 13, 24, &r), img) << psv << " " << rows;
      EXPECT_EQ(r, 0) << psv << " " << rows;
    }
  }
}

TEST(jpeglossless, refuses_restart_intervals_that_are_not_whole_rows) {
  std::vector<uint16_t> img(13 * 4, 1000);
  test_encoder e{13, 4};
  e.restart_interval = 5;
  auto st = e.encode(img);
  int r;
  decode16(st, 13, 4, &r);
  EXPECT_EQ(r, -1);
  // A restart marker out of sequence fails too.
  test_encoder g{13, 4};
  g.restart_interval = 13;
  st = g.encode(img);
  for (size_t i = 0; i + 1 < st.size(); i++)
    if (st[i] == 0xff && st[i + 1] == 0xd1) st[i + 1] = 0xd3;
  decode16(st, 13, 4, &r);
  EXPECT_EQ(r, -1);
}
