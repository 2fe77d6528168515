#include "volume/dicom_pixels.h"

#include "volume/dicom_elements.h"
#include "volume/jpeglossless.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The 8-bit results: the byte, the mean of three, and +128 for signed data.
void put8(const unsigned char *src, int samples, bool is_signed, long count, unsigned char *out) {
  if (samples == 1) {
    if (!is_signed) {
      std::memcpy(out, src, (size_t)count);
    } else {
      for (long i = 0; i < count; i++)
        out[i] = (unsigned char)(src[i] ^ 0x80);
    }
    return;
  }
  for (long i = 0; i < count; i++) {
    const unsigned char *p = src + 3 * i;
    int v =
        is_signed ? ((signed char)p[0] + (signed char)p[1] + (signed char)p[2]) / 3 + 128 : (p[0] + p[1] + p[2]) / 3;
    out[i] = (unsigned char)v;
  }
}

// 8-bit colour stored plane by plane.
void put8_planar(const unsigned char *src, bool is_signed, long count, unsigned char *out) {
  const unsigned char *r = src, *g = src + count, *b = src + 2 * count;
  for (long i = 0; i < count; i++) {
    int v =
        is_signed ? ((signed char)r[i] + (signed char)g[i] + (signed char)b[i]) / 3 + 128 : (r[i] + g[i] + b[i]) / 3;
    out[i] = (unsigned char)v;
  }
}

// The bits of a sample that Bits Stored counts: the bits above them may hold
// other data, and a signed value's sign is the top one of them.
inline int stored_bits(const dicom_header &h) {
  return h.bits_stored > 0 && h.bits_stored < h.bits_allocated ? h.bits_stored : h.bits_allocated;
}
inline int kept_value(unsigned v, int bits, bool is_signed) {
  v &= (1u << bits) - 1;
  return is_signed && (v >> (bits - 1)) ? (int)v - (1 << bits) : (int)v;
}

// 16-bit samples as the file holds them, in place: to their stored bits, then
// signed values to offset form.
void keep_stored_bits16(unsigned short *p, long count, int bits, bool is_signed) {
  if (bits < 16)
    for (long i = 0; i < count; i++)
      p[i] = (unsigned short)kept_value(p[i], bits, is_signed);
  if (is_signed)
    for (long i = 0; i < count; i++)
      p[i] ^= 0x8000;
}

// 8-bit samples to their stored bits, in place (signed ones stay two's complement).
void keep_stored_bits8(unsigned char *p, size_t count, int bits, bool is_signed) {
  if (bits < 8)
    for (size_t i = 0; i < count; i++)
      p[i] = (unsigned char)kept_value(p[i], bits, is_signed);
}

inline int sample16(const unsigned char *p, bool be, bool is_signed, int bits) {
  unsigned v = be ? (unsigned)(p[0] << 8 | p[1]) : (unsigned)(p[0] | p[1] << 8);
  return kept_value(v, bits, is_signed);
}

dicom_pixel_status uncompressed(const dicom_header &h, const unsigned char *data, long index, unsigned short *pixels16,
                                unsigned char *pixels8) {
  const long count = (long)h.rows * h.columns;
  const int bytes = h.bits_allocated / 8;
  const int samples = h.samples;
  if (samples != 1 && samples != 3) return dicom_pixel_status::bad_uncompressed;
  const uint64_t frame_bytes = (uint64_t)count * samples * bytes;
  // A file that ends inside its pixel data was cut short: its declared length
  // says nothing of what is left. One of several frames still holds the
  // frames before the cut.
  const dicom_pixel_status missing = h.pixel_cut ? dicom_pixel_status::cut_short : dicom_pixel_status::bad_uncompressed;
  if (h.pixel_length < frame_bytes) return missing;
  uint64_t offset = 0;
  if (h.multi_frame) {
    offset = frame_bytes * (uint64_t)index;
    if (h.pixel_length - frame_bytes < offset) return missing;
  }
  const unsigned char *src = data + h.pixel_offset + offset;
  const bool is_signed = h.pixel_representation == 1;
  const bool planar = samples == 3 && h.planar_configuration == 1;
  const int bits = stored_bits(h);
  std::vector<unsigned char> kept8;
  if (bytes == 1 && bits < 8) {
    kept8.assign(src, src + frame_bytes);
    keep_stored_bits8(kept8.data(), kept8.size(), bits, is_signed);
    src = kept8.data();
  }
  if (bytes == 1) {
    if (planar)
      put8_planar(src, is_signed, count, pixels8);
    else
      put8(src, samples, is_signed, count, pixels8);
    return dicom_pixel_status::ok;
  }
  const bool be = h.big_endian;
  if (samples == 1) {
    if (!be) {
      std::memcpy(pixels16, src, (size_t)count * 2);
    } else {
      for (long i = 0; i < count; i++)
        pixels16[i] = (unsigned short)(src[2 * i] << 8 | src[2 * i + 1]);
    }
    keep_stored_bits16(pixels16, count, bits, is_signed);
    return dicom_pixel_status::ok;
  }
  const int add = is_signed ? 32768 : 0;
  for (long i = 0; i < count; i++) {
    int r, g, b;
    if (planar) {
      r = sample16(src + 2 * i, be, is_signed, bits);
      g = sample16(src + 2 * (count + i), be, is_signed, bits);
      b = sample16(src + 2 * (2 * count + i), be, is_signed, bits);
    } else {
      r = sample16(src + 6 * i, be, is_signed, bits);
      g = sample16(src + 6 * i + 2, be, is_signed, bits);
      b = sample16(src + 6 * i + 4, be, is_signed, bits);
    }
    pixels16[i] = (unsigned short)((r + g + b) / 3 + add);
  }
  return dicom_pixel_status::ok;
}

dicom_pixel_status compressed(const dicom_header &h, const unsigned char *data, long index, unsigned short *pixels16,
                              unsigned char *pixels8) {
  size_t first, last;
  if (!dicom_frame_fragments(h, data, index, &first, &last)) return dicom_pixel_status::unsupported_compressed;
  // A frame split over several fragments is decoded from all of them joined.
  std::vector<unsigned char> joined;
  const unsigned char *frag = data + h.fragments[first].offset;
  size_t length = h.fragments[first].length;
  if (last - first > 1) {
    size_t total = 0;
    for (size_t i = first; i < last; i++)
      total += h.fragments[i].length;
    joined.reserve(total);
    for (size_t i = first; i < last; i++)
      joined.insert(joined.end(), data + h.fragments[i].offset, data + h.fragments[i].offset + h.fragments[i].length);
    frag = joined.data();
    length = total;
  }
  if (length == 0) return dicom_pixel_status::unsupported_compressed;

  const long count = (long)h.rows * h.columns;
  const int samples = h.samples;
  const bool is_signed = h.pixel_representation == 1;
  const bool eight = h.bits_allocated == 8;
  const int bits = stored_bits(h);
  const bool jpeg = length >= 2 && frag[0] == 0xff && frag[1] == 0xd8;
  std::vector<unsigned char> buf8;

  // A lossless JPEG holds samples of its own precision: signed ones are the
  // two's complement of Bits Stored bits.
  if ((samples == 1 || samples == 3) && jpeg) {
    if (eight) {
      buf8.resize((size_t)count * samples);
      if (JPEGLosslessDecodeImage(frag, buf8.data(), 8 * samples, (long)length, h.columns, h.rows) == 0) {
        keep_stored_bits8(buf8.data(), buf8.size(), bits, is_signed);
        put8(buf8.data(), samples, is_signed, count, pixels8);
        return dicom_pixel_status::ok;
      }
    } else if (samples == 1) {
      if (JPEGLosslessDecodeImage(frag, reinterpret_cast<unsigned char *>(pixels16), 16, (long)length, h.columns,
                                  h.rows) == 0) {
        keep_stored_bits16(pixels16, count, bits, is_signed);
        return dicom_pixel_status::ok;
      }
    }
  }
  if ((samples == 1 || samples == 3) && eight) {
    std::vector<unsigned char> rgb;
    if (dicom_decode_baseline8(frag, length, h.columns, h.rows, dicom_jpeg_colour_of(h.photometric), rgb)) {
      if (samples == 1) {
        for (long i = 0; i < count; i++)
          pixels8[i] = (unsigned char)(rgb[3 * i] ^ (is_signed ? 0x80 : 0));
      } else {
        put8(rgb.data(), 3, is_signed, count, pixels8);
      }
      return dicom_pixel_status::ok;
    }
    buf8.resize((size_t)count * samples);
    if (dicom_decode_rle8(frag, length, samples, count, buf8.data())) {
      keep_stored_bits8(buf8.data(), buf8.size(), bits, is_signed);
      put8(buf8.data(), samples, is_signed, count, pixels8);
      return dicom_pixel_status::ok;
    }
  }
  std::vector<int32_t> values;
  if (dicom_decode_j2k(frag, length, h.columns, h.rows, is_signed, values)) {
    if (eight) {
      for (long i = 0; i < count; i++)
        pixels8[i] = (unsigned char)(values[i] + (is_signed ? 128 : 0));
    } else {
      for (long i = 0; i < count; i++)
        pixels16[i] = (unsigned short)(values[i] + (is_signed ? 32768 : 0));
    }
    return dicom_pixel_status::ok;
  }
  return dicom_pixel_status::unsupported_compressed;
}

} // namespace

namespace {

long lut_entries(const dicom_header &h) { return h.lut_descriptor[0] == 0 ? 65536 : h.lut_descriptor[0]; }
// The first stored value the table maps, signed for signed pixels.
long lut_first(const dicom_header &h) {
  return h.pixel_representation == 1 ? (long)(int16_t)h.lut_descriptor[1] : (long)h.lut_descriptor[1];
}

// The decoded frame's stored values through the Modality LUT: every frame of
// such a file holds its data values as 16-bit pixels, 8-bit stored ones too.
void apply_modality_lut(const dicom_header &h, unsigned short *pixels16, const unsigned char *pixels8,
                        bool *eight_bit) {
  const long count = (long)h.rows * h.columns;
  const bool is_signed = h.pixel_representation == 1;
  if (*eight_bit) {
    for (long i = 0; i < count; i++)
      pixels16[i] = dicom_lut_value(h, is_signed ? (long)pixels8[i] - 128 : (long)pixels8[i]);
  } else {
    for (long i = 0; i < count; i++)
      pixels16[i] = dicom_lut_value(h, is_signed ? (long)pixels16[i] - 32768 : (long)pixels16[i]);
  }
  *eight_bit = false;
}

dicom_pixel_status decode_stored(const dicom_header &h, const unsigned char *data, size_t size, long index,
                                 unsigned short *pixels16, unsigned char *pixels8) {
  if (h.encapsulated) {
    if (h.samples != 1 && h.samples != 3) return dicom_pixel_status::unsupported_compressed;
    return compressed(h, data, index, pixels16, pixels8);
  }
  if (h.pixel_offset > size || h.pixel_length > size - h.pixel_offset) return dicom_pixel_status::bad_uncompressed;
  return uncompressed(h, data, index, pixels16, pixels8);
}

// A stored value as the 16-bit pixels hold it: signed ones in offset form.
unsigned short held16(const dicom_header &h, uint16_t v) {
  return h.pixel_representation == 1 ? (unsigned short)(v + 32768) : v;
}

// A stored value as the 8-bit pixels would hold it: signed ones in offset
// form; outside 0 to 255 for one 8 bits cannot hold.
int held8(const dicom_header &h, uint16_t v) { return h.pixel_representation == 1 ? (int16_t)v + 128 : (int)v; }

// Every stored value from the padding value to the range limit, either way
// round, is padding: it becomes the padding value, which the padding of the
// frame then treats as it treats every pixel of that value.
template <class Pixel> void fold_padding_range(const dicom_header &h, int padding, int limit, Pixel *pixels) {
  const int lo = std::min(padding, limit), hi = std::max(padding, limit);
  const long count = (long)h.rows * h.columns;
  for (long i = 0; i < count; i++)
    if (pixels[i] >= lo && pixels[i] <= hi) pixels[i] = (Pixel)padding;
}
void fold_padding_range(const dicom_header &h, unsigned short *pixels16, unsigned char *pixels8, bool eight_bit) {
  if (!eight_bit) {
    fold_padding_range(h, held16(h, h.padding_value), held16(h, h.padding_limit), pixels16);
    return;
  }
  // A padding value 8 bits cannot hold is no pixel's.
  const int padding = held8(h, h.padding_value);
  if (padding >= 0 && padding <= 255) fold_padding_range(h, padding, held8(h, h.padding_limit), pixels8);
}

} // namespace

dicom_pixel_status dicom_decode_frame(const dicom_header &h, const unsigned char *data, size_t size, long index,
                                      unsigned short *pixels16, unsigned char *pixels8, bool *eight_bit) {
  if (h.bits_allocated != 8 && h.bits_allocated != 16) return dicom_pixel_status::bad_bits;
  *eight_bit = h.bits_allocated == 8;
  if (h.rows <= 0 || h.columns <= 0) return dicom_pixel_status::bad_uncompressed;
  // An index the file does not hold is no frame of it, not its first again.
  if (h.multi_frame && (index < 0 || index >= h.number_of_frames)) return dicom_pixel_status::no_such_frame;
  // A table's values need the 16-bit pixels.
  if (h.modality_lut && !pixels16) return dicom_pixel_status::bad_uncompressed;
  const dicom_pixel_status status = decode_stored(h, data, size, index, pixels16, pixels8);
  if (status != dicom_pixel_status::ok) return status;
  // Padding is padding as stored, before any table.
  if (h.padding_known && h.padding_limit_known) fold_padding_range(h, pixels16, pixels8, *eight_bit);
  if (h.modality_lut) apply_modality_lut(h, pixels16, pixels8, eight_bit);
  return status;
}

unsigned short dicom_lut_value(const dicom_header &h, long stored) {
  // Stored values before the first mapped take the first entry, those past
  // the last the last one.
  const long k = std::clamp(stored - lut_first(h), 0L, lut_entries(h) - 1);
  return h.lut_data[(size_t)k];
}

namespace {

// Transfer syntaxes of compressed pixels that no decoder here reads, by name.
struct unread_syntax {
  const char *uid, *name, *what;
};
const unread_syntax unread_syntaxes[] = {
    {"1.2.840.10008.1.2.1.98", "Encapsulated Uncompressed Explicit VR Little Endian", "encapsulated uncompressed"},
    {"1.2.840.10008.1.2.4.80", "JPEG-LS Lossless", "JPEG-LS"},
    {"1.2.840.10008.1.2.4.81", "JPEG-LS Near-Lossless", "JPEG-LS"},
    {"1.2.840.10008.1.2.4.94", "JPIP Referenced", "JPIP"},
    {"1.2.840.10008.1.2.4.95", "JPIP Referenced Deflate", "JPIP"},
    {"1.2.840.10008.1.2.4.100", "MPEG2 Main Profile", "MPEG"},
    {"1.2.840.10008.1.2.4.101", "MPEG2 High Profile", "MPEG"},
    {"1.2.840.10008.1.2.4.102", "MPEG-4 AVC/H.264", "MPEG"},
    {"1.2.840.10008.1.2.4.103", "MPEG-4 AVC/H.264 BD-compatible", "MPEG"},
    {"1.2.840.10008.1.2.4.104", "MPEG-4 AVC/H.264 for 2D Video", "MPEG"},
    {"1.2.840.10008.1.2.4.105", "MPEG-4 AVC/H.264 for 3D Video", "MPEG"},
    {"1.2.840.10008.1.2.4.106", "MPEG-4 AVC/H.264 Stereo", "MPEG"},
    {"1.2.840.10008.1.2.4.107", "HEVC/H.265 Main Profile", "HEVC"},
    {"1.2.840.10008.1.2.4.108", "HEVC/H.265 Main 10 Profile", "HEVC"},
    {"1.2.840.10008.1.2.4.110", "JPEG XL Lossless", "JPEG XL"},
    {"1.2.840.10008.1.2.4.111", "JPEG XL JPEG Recompression", "JPEG XL"},
    {"1.2.840.10008.1.2.4.112", "JPEG XL", "JPEG XL"},
    {"1.2.840.10008.1.2.4.201", "High-Throughput JPEG 2000 Lossless", "High-Throughput JPEG 2000"},
    {"1.2.840.10008.1.2.4.202", "High-Throughput JPEG 2000 with RPCL Lossless", "High-Throughput JPEG 2000"},
    {"1.2.840.10008.1.2.4.203", "High-Throughput JPEG 2000", "High-Throughput JPEG 2000"},
};

// The lossy JPEG processes: 8-bit samples are read through the toolkit's
// decoder, which takes no others.
struct named_syntax {
  const char *uid, *name;
};
const named_syntax lossy_jpeg_syntaxes[] = {
    {"1.2.840.10008.1.2.4.50", "JPEG Baseline"},
    {"1.2.840.10008.1.2.4.51", "JPEG Extended"},
    {"1.2.840.10008.1.2.4.52", "JPEG Extended, Processes 3 and 5"},
    {"1.2.840.10008.1.2.4.53", "JPEG Spectral Selection"},
    {"1.2.840.10008.1.2.4.54", "JPEG Spectral Selection, Processes 7 and 9"},
    {"1.2.840.10008.1.2.4.55", "JPEG Full Progression"},
    {"1.2.840.10008.1.2.4.56", "JPEG Full Progression, Processes 11 and 13"},
    {"1.2.840.10008.1.2.4.59", "JPEG Extended, Hierarchical"},
    {"1.2.840.10008.1.2.4.60", "JPEG Extended, Hierarchical, Processes 18 and 20"},
    {"1.2.840.10008.1.2.4.61", "JPEG Spectral Selection, Hierarchical"},
    {"1.2.840.10008.1.2.4.62", "JPEG Spectral Selection, Hierarchical, Processes 23 and 25"},
    {"1.2.840.10008.1.2.4.63", "JPEG Full Progression, Hierarchical"},
    {"1.2.840.10008.1.2.4.64", "JPEG Full Progression, Hierarchical, Processes 27 and 29"},
};

// The others the standard names, read or not.
const named_syntax other_syntaxes[] = {
    {"1.2.840.10008.1.2", "Implicit VR Little Endian"},
    {"1.2.840.10008.1.2.1", "Explicit VR Little Endian"},
    {"1.2.840.10008.1.2.1.99", "Deflated Explicit VR Little Endian"},
    {"1.2.840.10008.1.2.2", "Explicit VR Big Endian"},
    {"1.2.840.10008.1.2.4.57", "JPEG Lossless, Non-Hierarchical"},
    {"1.2.840.10008.1.2.4.58", "JPEG Lossless, Non-Hierarchical, Process 15 (retired)"},
    {"1.2.840.10008.1.2.4.65", "JPEG Lossless, Hierarchical, Process 28 (retired)"},
    {"1.2.840.10008.1.2.4.66", "JPEG Lossless, Hierarchical, Process 29 (retired)"},
    {"1.2.840.10008.1.2.4.70", "JPEG Lossless, Non-Hierarchical, First-Order Prediction"},
    {"1.2.840.10008.1.2.4.90", "JPEG 2000 Image Compression (Lossless Only)"},
    {"1.2.840.10008.1.2.4.91", "JPEG 2000 Image Compression"},
    {"1.2.840.10008.1.2.4.92", "JPEG 2000 Part 2 Multi-component Image Compression (Lossless Only)"},
    {"1.2.840.10008.1.2.4.93", "JPEG 2000 Part 2 Multi-component Image Compression"},
    {"1.2.840.10008.1.2.5", "RLE Lossless"},
};

std::string syntax_text(const dicom_header &h, const char *name) {
  return "gives Transfer Syntax UID " + h.transfer_syntax + " (" + name + ")";
}

// The transfer syntax as the messages give it: its UID and name.
std::string named_syntax_text(const dicom_header &h) {
  if (h.transfer_syntax.empty()) return "gives no Transfer Syntax UID";
  for (const unread_syntax &u : unread_syntaxes)
    if (h.transfer_syntax == u.uid) return syntax_text(h, u.name);
  for (const named_syntax &n : lossy_jpeg_syntaxes)
    if (h.transfer_syntax == n.uid) return syntax_text(h, n.name);
  for (const named_syntax &n : other_syntaxes)
    if (h.transfer_syntax == n.uid) return syntax_text(h, n.name);
  return syntax_text(h, "a transfer syntax Kelmorant does not know");
}

// Why the encoding of the file's pixels is not read, empty when it is.
std::string unread_encoding(const dicom_header &h) {
  if (!h.encapsulated) return "";
  for (const unread_syntax &u : unread_syntaxes)
    if (h.transfer_syntax == u.uid) return syntax_text(h, u.name) + ": Kelmorant does not read " + u.what + " pixels.";
  if (h.bits_allocated == 16)
    for (const named_syntax &j : lossy_jpeg_syntaxes)
      if (h.transfer_syntax == j.uid)
        return syntax_text(h, j.name) + " with " + std::to_string(stored_bits(h)) +
               " bits stored: Kelmorant reads lossy JPEG pixels of 8 bits only.";
  if (h.bits_allocated == 16 && h.transfer_syntax == "1.2.840.10008.1.2.5")
    return syntax_text(h, "RLE Lossless") +
           " with Bits Allocated 16: Kelmorant reads RLE pixels of 8 bits allocated only.";
  return "";
}

} // namespace

std::string dicom_undecoded_text(const dicom_header &h, dicom_pixel_status status) {
  if (status == dicom_pixel_status::unsupported_compressed)
    return named_syntax_text(h) + ": its compressed pixels could not be decoded into a frame of its Rows (" +
           std::to_string(h.rows) + ") and Columns (" + std::to_string(h.columns) +
           "). Kelmorant reads RLE and JPEG pixels of one sample or three, and JPEG 2000 pixels of one sample.";
  if (status != dicom_pixel_status::bad_uncompressed) return "";
  const uint64_t need = uint64_t(std::max(h.rows, 0)) * uint64_t(std::max(h.columns, 0)) *
                        uint64_t(std::max(h.samples, 1)) * uint64_t(std::max(h.bits_allocated / 8, 1));
  return "holds " + std::to_string(h.pixel_length) + " bytes of pixel data, where its Rows (" + std::to_string(h.rows) +
         "), Columns (" + std::to_string(h.columns) + "), Samples per Pixel (" + std::to_string(h.samples) +
         ") and Bits Allocated (" + std::to_string(h.bits_allocated) + ") need " + std::to_string(need) + ".";
}

std::string dicom_deflated_refusal(const dicom_header &h) {
  return syntax_text(h, "Deflated Explicit VR Little Endian") +
         ": Kelmorant reads DICOM files whose data elements are not compressed only.";
}

std::string dicom_unread_fields(const dicom_header &h) {
  if (h.float_pixels != 0)
    return std::string(h.float_pixels == dicom_tag(0x7fe0, 0x0008) ? "gives Float Pixel Data (7FE0,0008)"
                                                                   : "gives Double Float Pixel Data (7FE0,0009)") +
           ": Kelmorant reads pixels of whole numbers in Pixel Data (7FE0,0010) only.";
  if (h.samples != 1 && h.samples != 3)
    return "gives Samples per Pixel " + std::to_string(h.samples) +
           ": Kelmorant reads DICOM pixels of one sample (grey) or three (colour) only.";
  if (h.bits_allocated != 8 && h.bits_allocated != 16)
    return "gives Bits Allocated " + std::to_string(h.bits_allocated) +
           ": Kelmorant reads DICOM pixels of 8 or 16 bits allocated only.";
  const int bits = stored_bits(h);
  if (h.high_bit >= 0 && (h.bits_allocated == 8 || h.bits_allocated == 16) && h.high_bit != bits - 1)
    return "gives a High Bit of " + std::to_string(h.high_bit) + " with " + std::to_string(bits) +
           " bits stored: Kelmorant reads stored bits that begin at the lowest bit only, under a High Bit of " +
           std::to_string(bits - 1) + ".";
  if (h.photometric == "PALETTE COLOR")
    return "gives a Photometric Interpretation of 'PALETTE COLOR': its pixels are indices into a colour table, "
           "which Kelmorant does not read.";
  // A JPEG stream says how its colours are coded; uncompressed and RLE pixels
  // are read as they are stored.
  const bool rle = h.transfer_syntax == "1.2.840.10008.1.2.5";
  if (h.photometric.starts_with("YBR") && (!h.encapsulated || rle))
    return "gives a Photometric Interpretation of '" + h.photometric + "' for " + (rle ? "RLE" : "uncompressed") +
           " pixels: Kelmorant reads such colour pixels in RGB only.";
  if (h.modality_lut) {
    const int entry_bits = h.lut_descriptor[2];
    const bool usable = h.lut_descriptor_known && entry_bits >= 8 && entry_bits <= 16 &&
                        h.lut_data_bytes == 2 * (uint64_t)h.lut_data.size() &&
                        (long)h.lut_data.size() == lut_entries(h);
    if (!usable) {
      const std::string descriptor = h.lut_descriptor_known
                                         ? "'" + std::to_string(h.lut_descriptor[0]) + "\\" +
                                               std::to_string(lut_first(h)) + "\\" + std::to_string(entry_bits) + "'"
                                         : std::string("none");
      return "gives a Modality LUT Sequence whose LUT Descriptor, " + descriptor + ", does not describe its LUT " +
             "Data of " + std::to_string(h.lut_data_bytes) + " bytes: its data values cannot be read.";
    }
  }
  return unread_encoding(h);
}

long dicom_frames_held(const dicom_header &h) {
  if (h.encapsulated) return std::min<long>(h.number_of_frames, static_cast<long>(h.fragments.size()));
  const uint64_t frame_bytes = uint64_t(h.rows) * uint64_t(h.columns) * uint64_t(std::max(h.samples, 1)) *
                               uint64_t(std::max(h.bits_allocated / 8, 1));
  return static_cast<long>(std::min<uint64_t>(uint64_t(h.number_of_frames), h.pixel_length / frame_bytes));
}

dicom_intensity dicom_intensity_of(const dicom_header &h, long index) {
  dicom_intensity in;
  in.source = h.modality;
  if (h.modality_present && h.modality.empty() && (h.rescale_known || h.modality_lut) && !h.dose_scaling_known)
    in.source = "CT";
  if (h.modality_lut) {
    // The table gives the data values, which the 16-bit pixels hold as they are.
    in.units = h.lut_type == "HU" || in.source.starts_with("CT") ? "HU" : "??";
    return in;
  }
  if (h.dose_scaling_known) {
    in.slope = h.dose_scaling;
    in.intercept = 0;
    if (in.slope == 0 || !std::isfinite(in.slope)) in.unusable_slope_field = "dose grid scaling";
  } else if (h.rescale_known) {
    in.slope = h.slope;
    in.intercept = h.intercept;
    // A frame of several with a rescale of its own in the per-frame groups.
    if (h.multi_frame && index >= 0 && (size_t)index < h.frame_rescales.size()) {
      in.slope = h.frame_rescales[(size_t)index].first;
      in.intercept = h.frame_rescales[(size_t)index].second;
    }
    if (in.slope == 0 || !std::isfinite(in.slope)) in.unusable_slope_field = "rescale slope";
  } else {
    in.slope = 1;
    in.intercept = in.source.starts_with("CT") ? -1000 : 0;
  }
  if (!in.unusable_slope_field.empty()) {
    in.unusable_slope = in.slope;
    in.slope = 1;
  }
  if (h.pixel_representation == 1) {
    // Signed values are stored offset into the unsigned range.
    if (h.bits_allocated == 8) in.intercept -= in.slope * 128;
    if (h.bits_allocated == 16) in.intercept -= in.slope * 32768;
  }
  if (h.rescale_known && in.source.starts_with("CT"))
    in.units = "HU";
  else if (h.dose_scaling_known && in.source.starts_with("RTDOSE"))
    in.units = h.dose_units;
  else
    in.units = "??";
  return in;
}

namespace {

// The stored value of -1000 in CT data, held at the limits of the pixels' range.
unsigned short air_value(const dicom_intensity &in, double most) {
  double t = std::trunc((-1000 - in.intercept) / in.slope);
  if (!(t >= 0)) t = 0;
  if (t > most) t = most;
  return (unsigned short)t;
}

// Whether pixels of the padding value show as air in data of this intensity:
// CT padding that means more than air.
bool padding_shows_as_air(const dicom_intensity &in, int padding) {
  return in.source.starts_with("CT") && in.slope != 0 && padding * in.slope + in.intercept > -1000;
}

} // namespace

void dicom_apply_padding8(const dicom_header &h, const dicom_intensity &in, unsigned char *p) {
  const int padding = held8(h, h.padding_value);
  if (!h.padding_known || padding < 0 || padding > 255 || !padding_shows_as_air(in, padding)) return;
  const unsigned char air = (unsigned char)air_value(in, 255);
  const long count = (long)h.rows * h.columns;
  for (long i = 0; i < count; i++)
    if (p[i] == padding) p[i] = air;
}

unsigned short dicom_apply_padding(const dicom_header &h, const dicom_intensity &in, unsigned short *p) {
  const long w = h.columns, ht = h.rows, count = w * ht;
  if (count <= 0) return 0;
  unsigned short padding = 0;
  if (h.padding_known && h.modality_lut) {
    padding = dicom_lut_value(h, h.pixel_representation == 1 ? (long)(int16_t)h.padding_value : (long)h.padding_value);
  } else if (h.padding_known) {
    padding = held16(h, h.padding_value);
  } else {
    unsigned short a = p[0], b = p[w - 1], c = p[(ht - 1) * w], d = p[count - 1];
    if (a == b && a == c && a == d) padding = a;
  }
  if (padding != 0 && padding_shows_as_air(in, padding)) {
    // Padding shows as air; air outside the stored range is held at its limit.
    const unsigned short air = air_value(in, 65535);
    for (long i = 0; i < count; i++)
      if (p[i] == padding) p[i] = air;
    padding = air;
  }
  return padding;
}
