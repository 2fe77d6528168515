#include "volume/jpeglossless.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Marker codes (the byte after 0xFF).
enum : int {
  M_SOF0 = 0xc0,
  M_SOF1 = 0xc1,
  M_SOF3 = 0xc3,
  M_DHT = 0xc4,
  M_RST0 = 0xd0,
  M_SOI = 0xd8,
  M_EOI = 0xd9,
  M_SOS = 0xda,
  M_DQT = 0xdb,
  M_DRI = 0xdd,
  M_APP0 = 0xe0,
  M_TEM = 0x01,
};

struct HuffmanTable {
  uint8_t bits[17];     // bits[L]: number of codes of length L
  uint8_t huffval[256]; // symbols in code order
  uint16_t mincode[17]; // smallest code of each length
  int32_t maxcode[18];  // largest code of each length, -1 when none
  int16_t valptr[17];   // index into huffval of the first code of each length
  int32_t numbits[256]; // look-ahead: code length for an 8-bit prefix, 0 when longer
  int32_t value[256];   // look-ahead: the symbol of that code
};

struct FrameComponent {
  int16_t id;
  int16_t index;
  int16_t hsamp;
  int16_t vsamp;
  int16_t dctbl;
};

struct DecompressInfo {
  int32_t imageWidth;
  int32_t imageHeight;
  int32_t dataPrecision;
  FrameComponent comps[4];
  int16_t numComponents;
  int16_t compInfo[4]; // scan component -> frame component place
  int16_t compsInScan;
  const HuffmanTable *dcHuffTbl[4];
  int32_t Ss;              // predictor
  int32_t Pt;              // point transform
  int32_t restartInterval; // MCUs, 0 = none
  int32_t restartRows;     // whole rows per restart interval
  int32_t restartRowsToGo; // rows before the next restart marker
  int16_t nextRestartNum;  // 0..7
  int32_t error;           // 0, or -1 once anything failed
};

// The entropy-coded bits. Kept apart from the decoder so the row loops can
// hold it in registers. A marker (0xFF not followed by 0) or the end of the
// data supplies zero bits without moving the read position, so that a
// restart can find the marker. Those stand-in bytes are counted: a decode that
// used any of their bits ran out of data, and must not pass for a good image.
struct bit_reader {
  uint64_t getBuffer = 0; // up to 64 bits, the next one highest
  int bitsLeft = 0;
  long padded = 0; // stand-in zero bytes taken since the last restart
  long pos = 0;
  const unsigned char *in = nullptr;
  long len = 0;

  // Tops the buffer up to at least 57 bits.
  inline void fill() {
    // Most of the time the next bytes hold no 0xFF: take them at once.
    const int n = (64 - bitsLeft) >> 3;
    if (pos + 8 <= len) {
      uint64_t word;
      std::memcpy(&word, in + pos, 8);
      word = __builtin_bswap64(word);
      const uint64_t taken = n == 8 ? word : word >> (64 - 8 * n);
      const uint64_t inv = ~taken;
      // A byte of 0xFF among the n taken is a zero byte of ~taken.
      const uint64_t low = n == 8 ? 0x0101010101010101ull : 0x0101010101010101ull >> (64 - 8 * n);
      if (((inv - low) & ~inv & (low << 7)) == 0) {
        getBuffer = n == 8 ? taken : (getBuffer << (8 * n)) | taken;
        bitsLeft += 8 * n;
        pos += n;
        return;
      }
    }
    while (bitsLeft <= 56) {
      unsigned c = 0;
      if (pos < len) {
        c = in[pos];
        if (c != 0xff) {
          pos++;
        } else if (pos + 1 < len && in[pos + 1] == 0) {
          pos += 2;
        } else {
          c = 0;
          padded++;
        }
      } else {
        padded++;
      }
      getBuffer = (getBuffer << 8) | c;
      bitsLeft += 8;
    }
  }

  // The category of the next difference.
  inline int huff(const HuffmanTable &t) {
    if (bitsLeft < 32) fill();
    unsigned look = (unsigned)(getBuffer >> (bitsLeft - 8)) & 0xff;
    if (t.numbits[look]) {
      bitsLeft -= t.numbits[look];
      return t.value[look];
    }
    bitsLeft -= 8;
    int32_t code = (int32_t)look;
    int l = 8;
    while (code > t.maxcode[l]) {
      if (l == 16) return 0; // not found within 16 bits: category 0
      bitsLeft--;
      code = (code << 1) | (int32_t)((getBuffer >> bitsLeft) & 1);
      l++;
    }
    return t.huffval[(t.valptr[l] + code - t.mincode[l]) & 0xff];
  }

  // True when bits of the stand-in zero bytes were used as data.
  bool ran_out() const { return padded * 8 > bitsLeft; }

  inline int diff(const HuffmanTable &t) {
    int s = huff(t);
    if (s == 0) return 0;
    if (s == 16) return 32768;
    if (bitsLeft < 16) fill();
    bitsLeft -= s;
    int d = (int)((getBuffer >> bitsLeft) & ((1u << s) - 1));
    if (d < (1 << (s - 1))) d += 1 - (1 << s);
    return d;
  }
};

// All decoder state lives here; one instance per thread.
struct decoder {
  DecompressInfo dcInfo;
  HuffmanTable tables[4];
  bool table_defined[4];

  std::vector<unsigned char> inputBuffer; // the source and a trailing 0xFF
  long inputLength = 0;                   // bytes of source data (without the 0xFF)
  long inputBufferOffset = 0;

  std::vector<uint16_t> row1, row2; // previous and current row, columns x Ns samples

  // A byte at the read position; past the source copy the stream has ended,
  // which reads as the appended 0xFF followed by nothing (0).
  int GetJpegChar() {
    if (inputBufferOffset <= inputLength) return inputBuffer[inputBufferOffset++];
    inputBufferOffset++;
    return -1;
  }
  bool at_end() const { return inputBufferOffset > inputLength; }
  int Get2bytes() {
    int a = GetJpegChar();
    int b = GetJpegChar();
    if (a < 0 || b < 0) {
      dcInfo.error = -1;
      return 0;
    }
    return (a << 8) | b;
  }
  int Get1byte() {
    int a = GetJpegChar();
    if (a < 0) {
      dcInfo.error = -1;
      return 0;
    }
    return a;
  }

  void SkipVariable() {
    long length = Get2bytes();
    if (dcInfo.error) return;
    // The length counts its own two bytes; a shorter one skips nothing more.
    if (length > 2) inputBufferOffset += length - 2;
    if (inputBufferOffset > inputLength + 1) inputBufferOffset = inputLength + 1;
  }

  int NextMarker();
  int ProcessTables();
  void GetDht();
  void ReadFileHeader();
  int ReadScanHeader();
  void DecoderStructInit();
  void FixHuffTbl(HuffmanTable &t);
  void DecodeImage(unsigned char *out, int format);

  void DecodeFirstRow(bit_reader &br, uint16_t *cur);
  void DecodeRow(bit_reader &br, const uint16_t *prev, uint16_t *cur);
  void ProcessRestart(bit_reader &br);
};

thread_local decoder dec;

// Searches from the read position for the next marker: a 0xFF, any fill 0xFF
// bytes, then a code that is not 0 (0xFF 00 is stuffed data). Returns the code,
// the read position just after it, or -1 at the end of the data.
int decoder::NextMarker() {
  for (;;) {
    int c;
    do {
      c = GetJpegChar();
      if (c < 0) return -1;
    } while (c != 0xff);
    do {
      c = GetJpegChar();
      if (c < 0) return -1;
    } while (c == 0xff);
    if (c != 0) return c;
  }
}

// Handles the table and miscellaneous segments until a frame, SOI, EOI or SOS
// marker, whose code is returned; 0 after an error or at the end of the data.
int decoder::ProcessTables() {
  for (;;) {
    int c = NextMarker();
    if (c < 0) {
      dcInfo.error = -1;
      return 0;
    }
    switch (c) {
    case M_SOF0:
    case M_SOF1:
    case 0xc2:
    case M_SOF3:
    case 0xc5:
    case 0xc6:
    case 0xc7:
    case 0xc9:
    case 0xca:
    case 0xcb:
    case 0xcd:
    case 0xce:
    case 0xcf:
    case M_SOI:
    case M_EOI:
    case M_SOS:
      return c;
    case M_DHT:
      GetDht();
      if (dcInfo.error) return 0;
      break;
    case M_DRI:
      if (Get2bytes() != 4) {
        dcInfo.error = -1;
        return 0;
      }
      dcInfo.restartInterval = Get2bytes();
      if (dcInfo.error) return 0;
      break;
    case M_TEM:
    case M_RST0:
    case M_RST0 + 1:
    case M_RST0 + 2:
    case M_RST0 + 3:
    case M_RST0 + 4:
    case M_RST0 + 5:
    case M_RST0 + 6:
    case M_RST0 + 7:
      break;
    default:
      // DQT, APPn, COM and every other segment: skipped by their length, so
      // table bytes are never mistaken for markers.
      SkipVariable();
      if (dcInfo.error) return 0;
      break;
    }
  }
}

void decoder::GetDht() {
  long length = Get2bytes() - 2;
  if (dcInfo.error) return;
  while (length > 0) {
    int index = Get1byte();
    uint8_t bits[17];
    bits[0] = 0;
    int count = 0;
    for (int i = 1; i <= 16; i++) {
      bits[i] = (uint8_t)Get1byte();
      count += bits[i];
    }
    if (dcInfo.error) return;
    if (count > 256 || 17 + count > length) {
      dcInfo.error = -1;
      return;
    }
    uint8_t huffval[256];
    for (int i = 0; i < count; i++)
      huffval[i] = (uint8_t)Get1byte();
    if (dcInfo.error) return;
    length -= 17 + count;
    // An AC table marks a DCT stream. The reader tries this decoder first on
    // every JPEG frame and falls back to the others, so the refusal is silent.
    if (index & 0x10) {
      dcInfo.error = -1;
      return;
    }
    if (index > 3) {
      dcInfo.error = -1;
      return;
    }
    // Categories above 16 do not exist for lossless differences.
    for (int i = 0; i < count; i++)
      if (huffval[i] > 16) {
        dcInfo.error = -1;
        return;
      }
    HuffmanTable &t = tables[index];
    std::memcpy(t.bits, bits, sizeof bits);
    std::memset(t.huffval, 0, sizeof t.huffval);
    std::memcpy(t.huffval, huffval, count);
    table_defined[index] = true;
  }
  if (length != 0) dcInfo.error = -1; // tables did not fill the segment exactly
}

void decoder::ReadFileHeader() {
  int c = GetJpegChar();
  int c2 = GetJpegChar();
  if (c != 0xff || c2 != M_SOI) {
    dcInfo.error = -1;
    return;
  }
  dcInfo.restartInterval = 0;
  c = ProcessTables();
  if (dcInfo.error) return;
  if (c != M_SOF0 && c != M_SOF1 && c != M_SOF3) return; // the scan header then fails
  long length = Get2bytes();
  dcInfo.dataPrecision = Get1byte();
  dcInfo.imageHeight = Get2bytes();
  dcInfo.imageWidth = Get2bytes();
  dcInfo.numComponents = (int16_t)Get1byte();
  if (dcInfo.error) return;
  if (dcInfo.imageHeight <= 0 || dcInfo.imageWidth <= 0 || dcInfo.numComponents <= 0 || dcInfo.dataPrecision < 2 ||
      dcInfo.dataPrecision > 16 || length != dcInfo.numComponents * 3 + 8) {
    dcInfo.error = -1;
    return;
  }
  int n = dcInfo.numComponents < 4 ? dcInfo.numComponents : 4;
  for (int ci = 0; ci < n; ci++) {
    FrameComponent &comp = dcInfo.comps[ci];
    comp.index = (int16_t)ci;
    comp.id = (int16_t)Get1byte();
    int s = Get1byte();
    comp.hsamp = (int16_t)((s >> 4) & 15);
    comp.vsamp = (int16_t)(s & 15);
    (void)Get1byte(); // quantisation table: not used by lossless coding
  }
}

int decoder::ReadScanHeader() {
  int c = ProcessTables();
  if (c != M_SOS || dcInfo.error) return 0;
  long length = Get2bytes();
  int n = Get1byte();
  if (dcInfo.error) return 0;
  dcInfo.compsInScan = (int16_t)n;
  if (length != n * 2 + 6 || n < 1 || n > 4) {
    dcInfo.error = -1;
    return 1;
  }
  int nf = dcInfo.numComponents < 4 ? dcInfo.numComponents : 4;
  for (int i = 0; i < n; i++) {
    int cc = Get1byte();
    int t = Get1byte();
    int ci = 0;
    while (ci < nf && dcInfo.comps[ci].id != cc)
      ci++;
    if (ci >= nf) {
      dcInfo.error = -1;
      return 1;
    }
    dcInfo.compInfo[i] = (int16_t)ci;
    dcInfo.comps[ci].dctbl = (int16_t)((t >> 4) & 15);
  }
  dcInfo.Ss = Get1byte();
  // Selection values above 7 name no predictor; decoding them as 0 (no
  // prediction) would give a wrong image reported as read.
  if (dcInfo.Ss > 7) {
    dcInfo.error = -1;
    return 1;
  }
  (void)Get1byte(); // Se
  dcInfo.Pt = Get1byte() & 0x0f;
  return 1;
}

void decoder::DecoderStructInit() {
  int nf = dcInfo.numComponents < 4 ? dcInfo.numComponents : 4;
  for (int ci = 0; ci < nf; ci++)
    if (dcInfo.comps[ci].hsamp != 1 || dcInfo.comps[ci].vsamp != 1) dcInfo.error = -1;
  if (dcInfo.compsInScan > 4) dcInfo.error = -1;
  // The initial prediction 2^(P - Pt - 1) needs a point transform below P.
  if (dcInfo.Pt >= dcInfo.dataPrecision) dcInfo.error = -1;
  if (dcInfo.error) return;
  size_t samples = (size_t)dcInfo.imageWidth * dcInfo.compsInScan;
  if (row1.size() < samples) row1.resize(samples);
  if (row2.size() < samples) row2.resize(samples);
}

void decoder::FixHuffTbl(HuffmanTable &t) {
  // Code lengths and canonical codes (T.81 C.1, C.2).
  uint8_t huffsize[257];
  uint16_t huffcode[257];
  int p = 0;
  for (int l = 1; l <= 16; l++)
    for (int i = 1; i <= t.bits[l]; i++)
      huffsize[p++] = (uint8_t)l;
  huffsize[p] = 0;
  int lastp = p;
  uint32_t code = 0;
  int si = huffsize[0];
  p = 0;
  while (huffsize[p]) {
    while (huffsize[p] == si) {
      huffcode[p++] = (uint16_t)code;
      code++;
    }
    code <<= 1;
    si++;
  }
  // Decoding limits per length (T.81 F.15).
  p = 0;
  for (int l = 1; l <= 16; l++) {
    if (t.bits[l]) {
      t.valptr[l] = (int16_t)p;
      t.mincode[l] = huffcode[p];
      p += t.bits[l];
      t.maxcode[l] = huffcode[p - 1];
    } else {
      t.valptr[l] = 0;
      t.mincode[l] = 0;
      t.maxcode[l] = -1;
    }
  }
  t.maxcode[17] = 0xFFFFF;
  // Look-ahead for codes of up to 8 bits.
  std::memset(t.numbits, 0, sizeof t.numbits);
  for (p = 0; p < lastp; p++) {
    int size = huffsize[p];
    if (size <= 8) {
      int value = t.huffval[p];
      int ll = huffcode[p] << (8 - size);
      int ul = size < 8 ? ll | ((1 << (8 - size)) - 1) : ll;
      for (int i = ll; i <= ul && i < 256; i++) {
        t.numbits[i] = size;
        t.value[i] = value;
      }
    }
  }
}

void decoder::DecodeFirstRow(bit_reader &br, uint16_t *cur) {
  const int ns = dcInfo.compsInScan;
  const int width = dcInfo.imageWidth;
  const int pt = dcInfo.Pt;
  const int p = dcInfo.dataPrecision;
  for (int i = 0; i < ns; i++) {
    const HuffmanTable &t = *dcInfo.dcHuffTbl[dcInfo.comps[dcInfo.compInfo[i]].dctbl];
    cur[i] = (uint16_t)((1 << (p - pt - 1)) + br.diff(t));
  }
  for (int col = 1; col < width; col++) {
    uint16_t *c = cur + (size_t)col * ns;
    for (int i = 0; i < ns; i++) {
      const HuffmanTable &t = *dcInfo.dcHuffTbl[dcInfo.comps[dcInfo.compInfo[i]].dctbl];
      c[i] = (uint16_t)(c[i - ns] + br.diff(t));
    }
  }
  if (dcInfo.restartRows) dcInfo.restartRowsToGo--;
}

template <int PSV> static inline int predict(int ra, int rb, int rc) {
  switch (PSV) {
  case 1:
    return ra;
  case 2:
    return rb;
  case 3:
    return rc;
  case 4:
    return ra + rb - rc;
  case 5:
    return ra + ((rb - rc) >> 1);
  case 6:
    return rb + ((ra - rc) >> 1);
  case 7:
    return (ra + rb) >> 1;
  default:
    return 0;
  }
}

template <int PSV> static void decode_row_ns(decoder &d, bit_reader &br_in, const uint16_t *prev, uint16_t *cur) {
  bit_reader br = br_in; // a local copy stays in registers
  const int ns = d.dcInfo.compsInScan;
  const int width = d.dcInfo.imageWidth;
  const HuffmanTable *tbl[4];
  for (int i = 0; i < ns; i++)
    tbl[i] = d.dcInfo.dcHuffTbl[d.dcInfo.comps[d.dcInfo.compInfo[i]].dctbl];
  for (int i = 0; i < ns; i++)
    cur[i] = (uint16_t)(prev[i] + br.diff(*tbl[i]));
  if (ns == 1) {
    const HuffmanTable &t = *tbl[0];
    for (int col = 1; col < width; col++)
      cur[col] = (uint16_t)(predict<PSV>(cur[col - 1], prev[col], prev[col - 1]) + br.diff(t));
    br_in = br;
    return;
  }
  for (int col = 1; col < width; col++) {
    const size_t o = (size_t)col * ns;
    for (int i = 0; i < ns; i++)
      cur[o + i] = (uint16_t)(predict<PSV>(cur[o + i - ns], prev[o + i], prev[o + i - ns]) + br.diff(*tbl[i]));
  }
  br_in = br;
}

void decoder::DecodeRow(bit_reader &br, const uint16_t *prev, uint16_t *cur) {
  switch (dcInfo.Ss) {
  case 1:
    decode_row_ns<1>(*this, br, prev, cur);
    break;
  case 2:
    decode_row_ns<2>(*this, br, prev, cur);
    break;
  case 3:
    decode_row_ns<3>(*this, br, prev, cur);
    break;
  case 4:
    decode_row_ns<4>(*this, br, prev, cur);
    break;
  case 5:
    decode_row_ns<5>(*this, br, prev, cur);
    break;
  case 6:
    decode_row_ns<6>(*this, br, prev, cur);
    break;
  case 7:
    decode_row_ns<7>(*this, br, prev, cur);
    break;
  default:
    decode_row_ns<0>(*this, br, prev, cur);
    break;
  }
}

void decoder::ProcessRestart(bit_reader &br) {
  if (br.ran_out()) {
    dcInfo.error = -1;
    return;
  }
  inputBufferOffset = br.pos;
  int c = NextMarker();
  br.bitsLeft = 0;
  br.getBuffer = 0;
  br.padded = 0;
  br.pos = inputBufferOffset;
  if (c != M_RST0 + dcInfo.nextRestartNum) {
    dcInfo.error = -1;
    return;
  }
  dcInfo.restartRowsToGo = dcInfo.restartRows;
  dcInfo.nextRestartNum = (int16_t)((dcInfo.nextRestartNum + 1) & 7);
}

static void put_row(const uint16_t *row, int ns, int width, int pt, unsigned char *out, int format) {
  if (format == 16) {
    uint16_t *o = reinterpret_cast<uint16_t *>(out);
    if (ns == 1) {
      for (int c = 0; c < width; c++)
        o[c] = (uint16_t)(row[c] << pt);
    } else {
      for (int c = 0; c < width; c++)
        o[c] = (uint16_t)(row[(size_t)c * ns] << pt);
    }
  } else if (format == 8) {
    for (int c = 0; c < width; c++)
      out[c] = (unsigned char)(row[(size_t)c * ns] << pt);
  } else {
    for (int c = 0; c < width; c++) {
      const uint16_t *s = row + (size_t)c * ns;
      out[3 * c] = (unsigned char)(s[0] << pt);
      out[3 * c + 1] = (unsigned char)(s[1] << pt);
      out[3 * c + 2] = (unsigned char)(s[2] << pt);
    }
  }
}

void decoder::DecodeImage(unsigned char *out, int format) {
  const int ns = dcInfo.compsInScan;
  const int width = dcInfo.imageWidth;
  const size_t row_bytes = (size_t)width * (format / 8);
  uint16_t *prev = row1.data();
  uint16_t *cur = row2.data();
  bit_reader br;
  br.pos = inputBufferOffset;
  br.in = inputBuffer.data();
  br.len = inputLength;
  DecodeFirstRow(br, cur);
  put_row(cur, ns, width, dcInfo.Pt, out, format);
  for (int row = 1; row < dcInfo.imageHeight; row++) {
    std::swap(prev, cur);
    out += row_bytes;
    if (dcInfo.restartRows) {
      if (dcInfo.restartRowsToGo) {
        dcInfo.restartRowsToGo--;
        DecodeRow(br, prev, cur);
      } else {
        ProcessRestart(br);
        if (dcInfo.error) return;
        DecodeFirstRow(br, cur);
      }
    } else {
      DecodeRow(br, prev, cur);
    }
    put_row(cur, ns, width, dcInfo.Pt, out, format);
  }
  if (br.ran_out()) dcInfo.error = -1; // the stream was cut short
}

} // namespace

int JPEGLosslessDecodeImage(const unsigned char *source, unsigned char *destination, int format, long length,
                            long columns, long rows) {
  decoder &d = dec;
  if (!source || !destination || length <= 0) return -1;
  if (format != 8 && format != 16 && format != 24) return -1;
  std::memset(&d.dcInfo, 0, sizeof d.dcInfo);
  std::memset(d.table_defined, 0, sizeof d.table_defined);
  d.inputBuffer.resize((size_t)length + 5);
  std::memcpy(d.inputBuffer.data(), source, (size_t)length);
  d.inputBuffer[(size_t)length] = 0xff;
  std::memset(d.inputBuffer.data() + length + 1, 0, 4);
  d.inputLength = length;
  d.inputBufferOffset = 0;

  d.ReadFileHeader();
  if (d.dcInfo.error) return -1;
  if (!d.ReadScanHeader() || d.dcInfo.error) return -1;
  d.DecoderStructInit();
  if (d.dcInfo.error) return -1;
  // The caller's buffer is sized from its own rows and columns.
  if (d.dcInfo.imageWidth != columns || d.dcInfo.imageHeight != rows) return -1;
  if (format == 24 && d.dcInfo.compsInScan < 3) return -1;

  for (int i = 0; i < d.dcInfo.compsInScan; i++) {
    int tbl = d.dcInfo.comps[d.dcInfo.compInfo[i]].dctbl;
    if (tbl > 3 || !d.table_defined[tbl]) return -1;
    d.FixHuffTbl(d.tables[tbl]);
    d.dcInfo.dcHuffTbl[tbl] = &d.tables[tbl];
  }
  d.dcInfo.nextRestartNum = 0;
  if (d.dcInfo.restartInterval) {
    // Restarts are handled as whole rows; any other interval would lose step
    // at its first marker and decode garbage, so such streams are refused.
    if (d.dcInfo.restartInterval % d.dcInfo.imageWidth) return -1;
    d.dcInfo.restartRows = d.dcInfo.restartInterval / d.dcInfo.imageWidth;
  }
  d.dcInfo.restartRowsToGo = d.dcInfo.restartRows;

  d.DecodeImage(destination, format);
  return d.dcInfo.error ? -1 : 0;
}
