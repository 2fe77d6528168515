// The compressed-frame decoders besides lossless JPEG: RLE (PackBits
// segments), baseline JPEG through libjpeg, JPEG 2000 through OpenJPEG 2.
#include "volume/dicom_pixels.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <openjpeg.h>

namespace {

uint32_t le32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// One PackBits segment into every `step`-th byte of out; returns the bytes
// produced (at most count).
long unpack_segment(const unsigned char *in, size_t n, unsigned char *out, long count, int step) {
  long produced = 0;
  size_t i = 0;
  while (i < n && produced < count) {
    int c = (signed char)in[i++];
    if (c >= 0) {
      long run = c + 1;
      if (run > (long)(n - i) || produced + run > count) break;
      for (long k = 0; k < run; k++)
        out[(size_t)(produced + k) * step] = in[i + k];
      i += run;
      produced += run;
    } else if (c != -128) {
      long run = 1 - c;
      if (i >= n || produced + run > count) break;
      unsigned char v = in[i++];
      for (long k = 0; k < run; k++)
        out[(size_t)(produced + k) * step] = v;
      produced += run;
    }
  }
  return produced;
}

struct jpeg_error_jump {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void jpeg_error_exit(j_common_ptr cinfo) {
  auto *err = reinterpret_cast<jpeg_error_jump *>(cinfo->err);
  std::longjmp(err->jump, 1);
}
void jpeg_no_output(j_common_ptr) {}

struct j2k_memory {
  const unsigned char *data;
  OPJ_SIZE_T size;
  OPJ_SIZE_T pos;
};

OPJ_SIZE_T j2k_read(void *buffer, OPJ_SIZE_T n, void *user) {
  auto *m = static_cast<j2k_memory *>(user);
  if (m->pos >= m->size) return (OPJ_SIZE_T)-1;
  OPJ_SIZE_T k = n < m->size - m->pos ? n : m->size - m->pos;
  std::memcpy(buffer, m->data + m->pos, k);
  m->pos += k;
  return k;
}
OPJ_OFF_T j2k_skip(OPJ_OFF_T n, void *user) {
  auto *m = static_cast<j2k_memory *>(user);
  if (n < 0) {
    if ((OPJ_SIZE_T)(-n) > m->pos) return -1;
  } else if ((OPJ_SIZE_T)n > m->size - m->pos) {
    n = (OPJ_OFF_T)(m->size - m->pos);
  }
  m->pos += n;
  return n;
}
OPJ_BOOL j2k_seek(OPJ_OFF_T n, void *user) {
  auto *m = static_cast<j2k_memory *>(user);
  if (n < 0 || (OPJ_SIZE_T)n > m->size) return OPJ_FALSE;
  m->pos = (OPJ_SIZE_T)n;
  return OPJ_TRUE;
}
void j2k_quiet(const char *, void *) {}

uint32_t be16(const unsigned char *p) { return (uint32_t)p[0] << 8 | p[1]; }
uint32_t be32(const unsigned char *p) { return be16(p) << 16 | be16(p + 2); }

// The image size segment, which follows the start of the codestream, checked
// before the library sizes anything for it: one full-resolution component of
// exactly the frame's size at the origin, and no more tiles than the stream
// has bytes for (every tile has a tile-part, whose header alone is 12 bytes).
bool j2k_siz_fits(const unsigned char *frag, size_t length, long columns, long rows) {
  const size_t siz = 4; // after SOC and the SIZ marker
  if (length < siz + 41 || be16(frag + 2) != 0xff51) return false;
  const unsigned char *s = frag + siz;
  const uint32_t csiz = be16(s + 36);
  if (csiz != 1 || be16(s) < 41 || s[39] != 1 || s[40] != 1) return false;
  const uint64_t xsiz = be32(s + 4), ysiz = be32(s + 8), xt = be32(s + 20), yt = be32(s + 24);
  if (xsiz != (uint64_t)columns || ysiz != (uint64_t)rows || be32(s + 12) != 0 || be32(s + 16) != 0) return false;
  if (xt == 0 || yt == 0 || be32(s + 28) != 0 || be32(s + 32) != 0) return false;
  const uint64_t tiles = ((xsiz + xt - 1) / xt) * ((ysiz + yt - 1) / yt);
  return tiles <= length / 12;
}

} // namespace

bool dicom_decode_rle8(const unsigned char *frag, size_t length, int samples, long count, unsigned char *out) {
  if (length < 64 || samples < 1 || samples > 15 || count <= 0) return false;
  if (le32(frag) != (uint32_t)samples || le32(frag + 4) != 64) return false;
  for (int s = 0; s < samples; s++) {
    uint32_t begin = le32(frag + 4 + 4 * s);
    uint32_t end = s + 1 < samples ? le32(frag + 8 + 4 * s) : (uint32_t)length;
    // Every segment lies inside the fragment, after the header, in order.
    if (begin < 64 || begin > end || end > length) return false;
    if (unpack_segment(frag + begin, end - begin, out + s, count, samples) != count) return false;
  }
  return true;
}

dicom_jpeg_colour dicom_jpeg_colour_of(const std::string &photometric) {
  if (photometric == "RGB") return dicom_jpeg_colour::rgb;
  if (photometric == "YBR_FULL" || photometric == "YBR_FULL_422") return dicom_jpeg_colour::ycbcr;
  return dicom_jpeg_colour::guess;
}

bool dicom_decode_baseline8(const unsigned char *frag, size_t length, long columns, long rows, dicom_jpeg_colour colour,
                            std::vector<unsigned char> &rgb) {
  jpeg_decompress_struct cinfo;
  jpeg_error_jump err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jpeg_error_exit;
  err.pub.output_message = jpeg_no_output;
  jpeg_create_decompress(&cinfo);
  // Nothing with a destructor lives between setjmp and the calls that may jump.
  unsigned char *out = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_mem_src(&cinfo, frag, (unsigned long)length);
  jpeg_read_header(&cinfo, TRUE);
  if ((long)cinfo.image_width != columns || (long)cinfo.image_height != rows) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Without a JFIF or Adobe marker the library takes three components for
  // YCbCr unless they are numbered 'R', 'G', 'B'; the file knows better.
  if (cinfo.num_components == 3 && colour == dicom_jpeg_colour::rgb) cinfo.jpeg_color_space = JCS_RGB;
  if (cinfo.num_components == 3 && colour == dicom_jpeg_colour::ycbcr) cinfo.jpeg_color_space = JCS_YCbCr;
  cinfo.out_color_space = JCS_RGB;
  rgb.resize((size_t)columns * rows * 3);
  out = rgb.data();
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3 || (long)cinfo.output_width != columns || (long)cinfo.output_height != rows) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out + (size_t)cinfo.output_scanline * columns * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool dicom_decode_j2k(const unsigned char *frag, size_t length, long columns, long rows, bool is_signed,
                      std::vector<int32_t> &values) {
  if (length < 2 || frag[0] != 0xff || frag[1] != 0x4f) return false;
  if (!j2k_siz_fits(frag, length, columns, rows)) return false;
  j2k_memory mem{frag, (OPJ_SIZE_T)length, 0};
  opj_stream_t *stream = opj_stream_create(65536, OPJ_TRUE);
  if (!stream) return false;
  opj_stream_set_user_data(stream, &mem, nullptr);
  opj_stream_set_user_data_length(stream, (OPJ_UINT64)length);
  opj_stream_set_read_function(stream, j2k_read);
  opj_stream_set_skip_function(stream, j2k_skip);
  opj_stream_set_seek_function(stream, j2k_seek);
  opj_codec_t *codec = opj_create_decompress(OPJ_CODEC_J2K);
  opj_set_error_handler(codec, j2k_quiet, nullptr);
  opj_set_warning_handler(codec, j2k_quiet, nullptr);
  opj_set_info_handler(codec, j2k_quiet, nullptr);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  opj_image_t *image = nullptr;
  bool ok = opj_setup_decoder(codec, &params) && opj_read_header(stream, codec, &image) && image;
  // The geometry is checked before the (costly) decode, and again after it.
  auto shape_ok = [&](bool decoded) {
    if (image->numcomps != 1 || image->x0 != 0 || image->y0 != 0 || (long)image->x1 != columns ||
        (long)image->y1 != rows)
      return false;
    const opj_image_comp_t &c = image->comps[0];
    if (c.dx != 1 || c.dy != 1 || (long)c.w != columns || (long)c.h != rows || (c.sgnd != 0) != is_signed) return false;
    return !decoded || c.data != nullptr;
  };
  ok = ok && shape_ok(false);
  ok = ok && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
  ok = ok && shape_ok(true);
  if (ok) values.assign(image->comps[0].data, image->comps[0].data + (size_t)columns * rows);
  if (image) opj_image_destroy(image);
  opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return ok;
}
