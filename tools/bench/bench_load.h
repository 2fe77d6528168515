#pragma once
// The loader as File, Open does it, for benchmarks that time our load as a
// whole process: the program runs itself with "--load PATH FRAMES", and that
// run loads PATH, prints the load's own time and ends with status 0 only when
// FRAMES frames were loaded.
// Also the CT-like phantom the loader benchmarks write their data from.

#include "bench_common.h"
#include "bench_pairs.h"
#include "run_python.h"

#include "core/dynabuf.h"
#include "core/ordered_workers.h"
#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"
#include "volume/document_reset.h"
#include "volume/volume_startup.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Loads `path` through dicom_utility::load_dicom_files with the caller's
// part around it (defaults, postponed writes, the batch applied); the number
// of frames in the buffer afterwards, or -1 when the load failed. *seconds,
// when asked for, receives the time of the load and the batch applied: File,
// Open's reading path without the program's start-up.
inline long load_as_file_menu(const std::string &path, double *seconds = nullptr) {
  wxInitializer init;
  wxLog::SetLogLevel(wxLOG_Error);
  res = new resource_t;
  bufp = new dynabuf;
  install_volume_code();
  set_default_resources();
  const auto t0 = bench_clock::now();
  base_res_t::set_postpone_writes(true);
  const long r = dicom_utility::load_dicom_files(wxFileName(wxString::FromUTF8(path)));
  base_res_t::set_postpone_writes(false);
  if (!r) return -1;
  base_res_t::set_loading_file(true);
  base_res_t::make_pending_writes_happen();
  base_res_t::set_loading_file(false);
  if (seconds) *seconds = seconds_since(t0);
  return (long)bufp->images.size();
}

// When the program was run as "--load PATH FRAMES [THREADS]", loads with
// that many reading threads (all cores when not given), prints the load's
// own time as an "in-process" line and sets *status.
inline bool load_run(int argc, char **argv, int *status) {
  if ((argc != 4 && argc != 5) || std::strcmp(argv[1], "--load") != 0) return false;
  if (argc == 5) load_threads = (unsigned)std::atol(argv[4]);
  double seconds = 0;
  *status = load_as_file_menu(argv[2], &seconds) == std::atol(argv[3]) ? 0 : 1;
  if (*status == 0) print_inside(seconds);
  return true;
}

// The command line that loads `path` in a process of its own; threads 0: all cores.
inline std::string load_command(const std::string &path, long frames, unsigned threads = 0) {
  return quoted(self_path()) + " --load " + quoted(path) + " " + std::to_string(frames) +
         (threads ? " " + std::to_string(threads) : std::string());
}

// Python source defining ct_slice(k, n, side): slice k of n of a CT-like
// volume in Hounsfield units, air around a body of soft tissue with lungs, a
// spine and a ring of ribs changing slowly along the stack, and a little noise.
inline const char *ct_phantom_python() {
  return "import numpy as np\n"
         "_rng = np.random.default_rng(7)\n"
         "def ct_slice(k, n, side):\n"
         "    y, x = (np.mgrid[0:side, 0:side] - side / 2) / (side / 2)\n"
         "    z = k / n\n"
         "    hu = np.full((side, side), -1000.0)\n"
         "    body = (x / 0.9) ** 2 + (y / (0.65 + 0.05 * z)) ** 2 < 1\n"
         "    hu[body] = 40 + 20 * x[body]\n"
         "    for cx in (-0.4, 0.4):\n"
         "        hu[((x - cx) / 0.3) ** 2 + ((y + 0.05) / (0.4 - 0.1 * z)) ** 2 < 1] = -850\n"
         "    hu[(x ** 2 + (y - 0.45) ** 2) < 0.01] = 900\n"
         "    r = np.hypot(x / 0.85, y / 0.6)\n"
         "    hu[(r > 0.9) & (r < 0.95) & body & (np.cos(12 * np.arctan2(y, x) + 6 * z) > 0.3)] = 700\n"
         "    return hu + _rng.normal(0, 6, (side, side))\n";
}

// Python source defining ct_dataset(root, uid, frames, k, side): a pydicom
// CT dataset of side x side int16 pixels (stored value = HU + 1024), series
// root + '.' + frames, slice position k, holding `frames` frames; the caller
// sets PixelData. Needs ct_phantom_python()'s numpy import before it.
inline const char *ct_dicom_python() {
  return "import pydicom\n"
         "from pydicom.dataset import FileDataset, FileMetaDataset\n"
         "from pydicom.uid import ExplicitVRLittleEndian\n"
         "def ct_dataset(root, uid, frames, k, side):\n"
         "    meta = FileMetaDataset()\n"
         "    meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.2'\n"
         "    meta.MediaStorageSOPInstanceUID = uid\n"
         "    meta.TransferSyntaxUID = ExplicitVRLittleEndian\n"
         "    ds = FileDataset(None, {}, file_meta=meta, preamble=b'\\0' * 128)\n"
         "    ds.is_little_endian, ds.is_implicit_VR = True, False\n"
         "    ds.SOPClassUID, ds.SOPInstanceUID = meta.MediaStorageSOPClassUID, uid\n"
         "    ds.SeriesInstanceUID, ds.StudyInstanceUID = root + '.%d' % frames, root + '.0'\n"
         "    ds.Modality, ds.SeriesDescription, ds.InstanceNumber = 'CT', 'bench', k + 1\n"
         "    ds.Rows = ds.Columns = side\n"
         "    ds.SamplesPerPixel, ds.PhotometricInterpretation = 1, 'MONOCHROME2'\n"
         "    ds.BitsAllocated, ds.BitsStored, ds.HighBit, ds.PixelRepresentation = 16, 16, 15, 1\n"
         "    ds.RescaleIntercept, ds.RescaleSlope = '-1024', '1'\n"
         "    ds.WindowCenter, ds.WindowWidth = '40', '400'\n"
         "    ds.PixelSpacing, ds.SliceThickness = ['0.7', '0.7'], '1'\n"
         "    ds.ImagePositionPatient = ['-179', '-179', '%g' % k]\n"
         "    ds.ImageOrientationPatient = ['1', '0', '0', '0', '1', '0']\n"
         "    if frames > 1: ds.NumberOfFrames = frames\n"
         "    return ds\n";
}

// Writes a 512 x 512 x slices CT-like NIfTI with nibabel (0.7 mm pixels, 1 mm
// slices), compressed when the name ends in ".gz": int16 Hounsfield units, or
// float32 ones as the phantom gives them (not whole numbers); false, with a
// message, when python cannot.
inline bool write_ct_nifti(const bench_dir &dir, const std::string &file, long slices,
                           const std::string &type = "int16") {
  std::printf("writing a 512 x 512 x %ld %s CT-like %s with nibabel ...\n", slices, type.c_str(),
              file.ends_with(".gz") ? ".nii.gz" : ".nii");
  std::fflush(stdout);
  std::string out;
  const std::string slice = type == "int16" ? "np.round(ct_slice(k, n, 512))" : "ct_slice(k, n, 512)";
  const std::string make = std::string(ct_phantom_python()) + "import nibabel as nib\nn = " + std::to_string(slices) +
                           "\nv = np.stack([" + slice + ".astype(np." + type +
                           ").T for k in range(n)], axis=2)\nnib.save(nib.Nifti1Image(v, np.diag([0.7, 0.7, 1.0, "
                           "1.0])), '" +
                           file + "')\n";
  if (run_python(make, dir.path, &out)) return true;
  std::fprintf(stderr, "could not write the volume (needs /usr/bin/python3 with nibabel and numpy)\n");
  return false;
}
