// Decoding speed of a 200-frame 512 x 512 16-bit CT series, uncompressed and
// lossless JPEG (process 14, SV1), in megapixels per second: mapping the file,
// parsing its elements and decoding its pixels, as the reader does per frame.
// dcmdjpeg decodes the same lossless files in the same run for comparison.
// Needs /usr/bin/python3 with pydicom and numpy, and dcmtk.
#include "volume/dicom_parse.h"
#include "volume/dicom_pixels.h"
#include "volume/mapped_file.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int FRAMES = 200, SIDE = 512;

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool run(const std::string &command) { return std::system(command.c_str()) == 0; }

// Decodes every file once; returns seconds, or a negative value on failure.
double decode_all(const std::string &dir, const char *stem) {
  std::vector<unsigned short> px16((size_t)SIDE * SIDE);
  std::vector<unsigned char> px8((size_t)SIDE * SIDE);
  double t0 = now();
  for (int k = 0; k < FRAMES; k++) {
    char name[64];
    std::snprintf(name, sizeof name, "/%s%04d.dcm", stem, k);
    mapped_file f((dir + name).c_str());
    dicom_header h;
    bool eight = false;
    if (!f.ok() || dicom_parse(f.data(), f.size(), h) != dicom_parse_result::pixel_data || h.rows != SIDE ||
        h.columns != SIDE ||
        dicom_decode_frame(h, f.data(), f.size(), 0, px16.data(), px8.data(), &eight) != dicom_pixel_status::ok)
      return -1;
  }
  return now() - t0;
}

// Reads every frame of one multi-frame file, each read on its own as the
// reader does (map, parse, decode frame k).
double decode_multi(const std::string &dir, const char *) {
  std::vector<unsigned short> px16((size_t)SIDE * SIDE);
  std::vector<unsigned char> px8((size_t)SIDE * SIDE);
  const std::string path = dir + "/multi_sv1.dcm";
  double t0 = now();
  for (int k = 0; k < FRAMES; k++) {
    mapped_file f(path.c_str());
    dicom_header h;
    bool eight = false;
    if (!f.ok() || dicom_parse(f.data(), f.size(), h) != dicom_parse_result::pixel_data ||
        dicom_decode_frame(h, f.data(), f.size(), k, px16.data(), px8.data(), &eight) != dicom_pixel_status::ok)
      return -1;
  }
  return now() - t0;
}

double best_of(int runs, const std::string &dir, const char *stem,
               double (*decode)(const std::string &, const char *) = decode_all) {
  double best = 1e30;
  for (int i = 0; i < runs; i++) {
    double t = decode(dir, stem);
    if (t < 0) return -1;
    if (t < best) best = t;
  }
  return best;
}

} // namespace

int main() {
  char tmpl[] = "/tmp/kel_bench_dicomXXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  std::printf("Making %d frames of %d x %d in %s\n", FRAMES, SIDE, SIDE, dir.c_str());
  const std::string make = "/usr/bin/python3 - '" + dir + "' " + std::to_string(FRAMES) + " " + std::to_string(SIDE) +
                           " <<'PY'\n"
                           "import sys, numpy as np, pydicom\n"
                           "from pydicom.dataset import FileDataset, FileMetaDataset\n"
                           "from pydicom.uid import ExplicitVRLittleEndian\n"
                           "d, n, s = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
                           "rng = np.random.default_rng(1)\n"
                           "y, x = np.mgrid[0:s, 0:s]\n"
                           "body = ((x - s / 2) ** 2 + (y - s / 2) ** 2) < (0.4 * s) ** 2\n"
                           "frames = []\n"
                           "for k in range(n):\n"
                           "    img = np.where(body, 40 + 200 * np.sin(x / 23.0 + k / 9.0), -1000)\n"
                           "    img = (img + rng.normal(0, 12, (s, s))).astype(np.int16)\n"
                           "    m = FileMetaDataset(); m.TransferSyntaxUID = ExplicitVRLittleEndian\n"
                           "    m.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.2'\n"
                           "    m.MediaStorageSOPInstanceUID = '1.2.3.4.%d' % (k + 1)\n"
                           "    ds = FileDataset(None, {}, file_meta=m, preamble=b'\\0' * 128)\n"
                           "    ds.is_little_endian = True; ds.is_implicit_VR = False\n"
                           "    ds.SOPClassUID = m.MediaStorageSOPClassUID\n"
                           "    ds.SOPInstanceUID = m.MediaStorageSOPInstanceUID\n"
                           "    ds.Modality = 'CT'; ds.SeriesInstanceUID = '1.2.3.4'\n"
                           "    ds.Rows = s; ds.Columns = s; ds.SamplesPerPixel = 1\n"
                           "    ds.PhotometricInterpretation = 'MONOCHROME2'\n"
                           "    ds.BitsAllocated = 16; ds.BitsStored = 16; ds.HighBit = 15\n"
                           "    ds.PixelRepresentation = 1\n"
                           "    ds.RescaleIntercept = '0'; ds.RescaleSlope = '1'\n"
                           "    ds.PixelSpacing = ['0.7', '0.7']\n"
                           "    ds.ImagePositionPatient = ['0', '0', str(k)]\n"
                           "    ds.PixelData = img.tobytes()\n"
                           "    ds.save_as('%s/raw%04d.dcm' % (d, k), write_like_original=False)\n"
                           "    frames.append(img)\n"
                           "ds.NumberOfFrames = n\n"
                           "ds.PixelData = np.stack(frames).tobytes()\n"
                           "ds.save_as('%s/multi.dcm' % d, write_like_original=False)\n"
                           "PY";
  if (!run(make)) {
    std::printf("could not make the series (needs /usr/bin/python3 with pydicom and numpy)\n");
    return 1;
  }
  char cmd[512];
  for (int k = 0; k < FRAMES; k++) {
    std::snprintf(cmd, sizeof cmd, "dcmcjpeg '%s/raw%04d.dcm' '%s/sv1_%04d.dcm'", dir.c_str(), k, dir.c_str(), k);
    if (!run(cmd)) {
      std::printf("dcmcjpeg failed\n");
      return 1;
    }
  }
  std::snprintf(cmd, sizeof cmd, "dcmcjpeg '%s/multi.dcm' '%s/multi_sv1.dcm'", dir.c_str(), dir.c_str());
  if (!run(cmd)) {
    std::printf("dcmcjpeg failed\n");
    return 1;
  }
  const double mp = (double)FRAMES * SIDE * SIDE / 1e6;
  double t_raw = best_of(3, dir, "raw");
  double t_sv1 = best_of(3, dir, "sv1_");
  if (t_raw < 0 || t_sv1 < 0) {
    std::printf("decoding failed\n");
    return 1;
  }
  // dcmdjpeg: one process per file, as the files come.
  double t0 = now();
  for (int k = 0; k < FRAMES; k++) {
    std::snprintf(cmd, sizeof cmd, "dcmdjpeg '%s/sv1_%04d.dcm' '%s/out.dcm'", dir.c_str(), k, dir.c_str());
    if (!run(cmd)) {
      std::printf("dcmdjpeg failed\n");
      return 1;
    }
  }
  double t_dcmtk = now() - t0;
  double t_multi = best_of(3, dir, "", decode_multi);
  t0 = now();
  std::snprintf(cmd, sizeof cmd, "dcmdjpeg '%s/multi_sv1.dcm' '%s/out.dcm'", dir.c_str(), dir.c_str());
  if (!run(cmd) || t_multi < 0) {
    std::printf("multi-frame decoding failed\n");
    return 1;
  }
  double t_dcmtk_multi = now() - t0;
  std::printf("uncompressed:      %8.1f MP/s (%.3f s for %d frames)\n", mp / t_raw, t_raw, FRAMES);
  std::printf("lossless SV1:      %8.1f MP/s (%.3f s)\n", mp / t_sv1, t_sv1);
  std::printf("dcmdjpeg SV1:      %8.1f MP/s (%.3f s, one process per file, writing its output)\n", mp / t_dcmtk,
              t_dcmtk);
  std::printf("ratio SV1 / dcmdjpeg: %.1f\n", t_dcmtk / t_sv1);
  std::printf("one %d-frame SV1 file: %8.1f MP/s; dcmdjpeg %8.1f MP/s (one process); ratio %.1f\n", FRAMES,
              mp / t_multi, mp / t_dcmtk_multi, t_dcmtk_multi / t_multi);
  run("rm -rf '" + dir + "'");
  return 0;
}
