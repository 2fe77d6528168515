/*
 * Builds the leading bytes of a NIfTI-1 or NRRD file from one export_volume. Both headers start
 * from the same axes, scales and first-voxel centre and turn centimetres into millimetres. The
 * NIfTI path also turns the axes to its own world and fills a fixed binary block, while the NRRD
 * path keeps them as they are and writes text. The NRRD sample type and the value offset are
 * chosen by separate functions whose tests on hub belong together.
 */
#include "volume/voxel_export_header.h"

#include "core/version.h"

#include <wx/string.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// T sets how many bytes are written, so callers name it outright. Nothing checks the range: at +
// sizeof(T) must stay within 352.
template <class T> void put(std::array<unsigned char, 352> &h, size_t at, T value) {
  std::memcpy(h.data() + at, &value, sizeof value);
}

// Into the right-anterior-superior world of NIfTI.
vertex3d ras(const vertex3d &v) { return vertex3d(-v.x, -v.y, v.z); }

// "(a,b,c)" with eight decimals, whatever the locale.
wxString triple(double a, double b, double c) {
  return "(" + wxString::FromCDouble(a, 8) + "," + wxString::FromCDouble(b, 8) + "," + wxString::FromCDouble(c, 8) +
         ")";
}
wxString triple(const vertex3d &v) { return triple(v.x, v.y, v.z); }

} // namespace

std::array<unsigned char, 352> nifti1_export_header(const export_volume &v) {
  // Fields not set below stay zero, among them the extension flag at 348..351.
  std::array<unsigned char, 352> h{};
  const bool wide = v.samples != export_samples::eight_bit;
  put<int32_t>(h, 0, 348);
  put<int32_t>(h, 32, 16384);
  h[38] = 'r';
  const int16_t dim[8] = {3, (int16_t)v.width, (int16_t)v.height, (int16_t)v.frames, 0, 0, 0, 0};
  std::memcpy(h.data() + 40, dim, sizeof dim);
  put<int16_t>(h, 68, v.label ? 1002 : 0);
  // The type code must agree with the bits per voxel written at 72.
  put<int16_t>(h, 70, v.samples == export_samples::eight_bit ? 2 : v.samples == export_samples::unsigned16 ? 512 : 4);
  put<int16_t>(h, 72, wide ? 16 : 8);
  const float p1 = (float)(v.xscale * 10), p2 = (float)(v.yscale * 10), p3 = (float)(std::fabs(v.zscale) * 10);
  // The spacings are written without sign, so the stack's direction survives only here for readers
  // of the quaternion.
  put<float>(h, 76, v.zscale < 0 ? -1.0f : 1.0f);
  put<float>(h, 80, p1);
  put<float>(h, 84, p2);
  put<float>(h, 88, p3);
  put<float>(h, 108, 352.0f);
  put<float>(h, 112, wide ? (float)v.hum : 1.0f);
  put<float>(h, 116, v.samples == export_samples::unsigned16 ? (float)v.hub : 0.0f);
  h[123] = 2; // millimetres
  // The display range is in data units: centre 40 and width 400 give 240 here and -160 below.
  put<float>(h, 124, wide ? (float)(v.win_centre + v.win_width / 2) : 255.0f);
  put<float>(h, 128, wide ? (float)(v.win_centre - v.win_width / 2) : 0.0f);
  const std::string descrip = "Converted from Kelmorant v" SVERSION;
  // Stopping at 79 leaves the last byte of the 80-byte field zero, which ends the text.
  std::memcpy(h.data() + 148, descrip.data(), std::min<size_t>(descrip.size(), 79));
  // Both the quaternion and the matrix are marked as valid, so a change to one has to be made to
  // the other.
  put<int16_t>(h, 252, 1);
  put<int16_t>(h, 254, 1);

  const vertex3d xr = ras(v.x), yr = ras(v.y), zr = ras(v.z);
  matrix16d rotation;
  rotation.set_x(xr).set_y(yr).set_z(zr);
  double qw, qb, qc, qd;
  rotation.to_quat(&qw, &qb, &qc, &qd);
  put<float>(h, 256, (float)qb);
  put<float>(h, 260, (float)qc);
  put<float>(h, 264, (float)qd);
  const vertex3d t = v.centre();
  put<float>(h, 268, (float)(-10 * t.x));
  put<float>(h, 272, (float)(-10 * t.y));
  put<float>(h, 276, (float)(10 * t.z));
  // p3 has lost its sign, so the axis takes it: zscale -0.5 gives -zr times 5.
  const vertex3d z3 = v.zscale < 0 ? zr * -1.0 : zr;
  const double offset[3] = {-10 * t.x, -10 * t.y, 10 * t.z};
  const double cx[3] = {xr.x, xr.y, xr.z}, cy[3] = {yr.x, yr.y, yr.z}, cz[3] = {z3.x, z3.y, z3.z};
  for (int r = 0; r < 3; ++r) {
    const float row[4] = {(float)(cx[r] * p1), (float)(cy[r] * p2), (float)(cz[r] * p3), (float)offset[r]};
    // Rows of four floats land at 280, 296 and 312.
    std::memcpy(h.data() + 280 + 16 * r, row, sizeof row);
  }
  // Four bytes include the closing zero.
  std::memcpy(h.data() + 344, "n+1", 4);
  return h;
}

unsigned short nrrd_value_offset(const export_volume &v) {
  if (v.samples == export_samples::signed16) return 32768;
  if (v.samples != export_samples::unsigned16 || v.hub >= 0 || !std::isfinite(v.hub)) return 0;
  // Only the low 16 bits of the truncated offset matter.
  const double o = std::trunc(-v.hub);
  // The remainder is taken before the integer conversion, so a huge offset cannot overflow it: hub
  // -1024 gives 1024, hub -70000 gives 4464.
  return (unsigned short)((uint64_t)(int64_t)std::fmod(o, 65536.0) & 0xffff);
}

std::string nrrd_export_header(const export_volume &v, const std::string &data_file) {
  // Unsigned samples with a negative hub become signed, since subtracting the offset can take them
  // below zero.
  const char *type = v.samples == export_samples::eight_bit                  ? "uchar"
                     : v.samples == export_samples::unsigned16 && v.hub >= 0 ? "ushort"
                                                                             : "short";
  const vertex3d t = v.centre() * 10;
  // The signed zscale gives the direction here: z (0,0,1) with -0.5 becomes (0,0,-5).
  const vertex3d dx = v.x * (10 * v.xscale), dy = v.y * (10 * v.yscale), dz = v.z * (10 * v.zscale);
  wxString s = "NRRD0004\n# Converted from Kelmorant v" SVERSION "\n";
  s += wxString::Format("type: %s\n", type);
  s += "dimension: 3\n";
  s += wxString::Format("sizes: %li %li %li\n", v.width, v.height, v.frames);
  s += v.oriented ? "space: left-posterior-superior\n" : "space: scanner-xyz\n";
  s += "kinds: space space space\n";
  s += "space units: \"mm\" \"mm\" \"mm\"\n";
  s += "# spacings: " + triple(v.xscale * 10, v.yscale * 10, std::fabs(v.zscale) * 10) + "\n";
  s += "space origin: " + triple(t) + "\n";
  s += "space directions: " + triple(dx) + " " + triple(dy) + " " + triple(dz) + "\n";
  s += "endian: little\n";
  // The data file by the bytes of its name, whatever they are.
  if (!data_file.empty()) return (s + "encoding: gz\n").utf8_string() + "data file: " + data_file + "\n\n";
  return (s + "encoding: raw\n\n").utf8_string();
}
