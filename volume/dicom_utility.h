#pragma once
// The common ground of every image reader: the description of the loaded
// volume, its per-frame tables, the series records of a directory scan, the one
// reader entry with the protocol all readers share, and the windowing of 16-bit
// frames into the 8-bit images every view uses.

#include "core/geometry.h"
#include "core/write_gate.h"

#include <wx/filename.h>
#include <wx/string.h>

#include <array>
#include <vector>

// Description of the loaded image data (one instance: dicom_utility::dicom).
struct dicom_t {
  bool loaded = false;        // a reader has read frames, so frames carry data values
  bool eight_bit = false;     // frames carry only 8-bit pixels
  double slope = 0;           // data units per stored 16-bit step
  double intercept = 0;       // data units, already lowered for the offset storage of signed data
  double slice_thickness = 0; // cm, 0 when the file gives none
  bool oriented = false;      // poses come from an image position (and orientation)
  wxString source;            // "CT", "MR", "RTDOSE", ... ; "Unknown" after a reset
  wxString units;             // "HU", a dose unit, or "??"
  unsigned short padding = 0; // stored value shown as black; 0 means none
};

// One data series found by a directory scan.
struct dir_class {
  wxFileName file;          // the first file found of the series
  wxString series_uid;      // empty for image files
  wxString description;     // empty for image files
  bool is_dicom = false;    // found by the DICOM reader
  bool multi_frame = false; // one file holding several frames
  long first_index = -1;    // the index the first file was classified with
  long frames = 0;          // files found, or frames inside the multi-frame file
  std::vector<long> files;  // the index each file of the series was classified with
  long width = 0;
  long height = 0;
  double xscale = 0; // DICOM: first pixel spacing value (mm); image files: pixel width (cm)
  double yscale = 0; // DICOM: second pixel spacing value (mm); image files: pixel height (cm)
};

// The series found by the last directory scan, in the order found.
extern std::vector<dir_class> dir_info;

// Files a classified file into dir_info: it counts into the series of the same
// kind (DICOM or image), series UID, size and pixel spacing found in the same
// folder, or else starts a series of its own at the end.
void file_into_series(const dir_class &found);

// A frame pose: x, y, z in cm, then azimuth, elevation, roll in degrees.
using dicom_pose = std::array<float, 6>;

// The format readers, in the order read_dicom_data offers a file to them. A
// table of them lets the order be driven by other readers (tests use fakes).
struct volume_readers {
  long (*qct)(wxFileName, long, long, unsigned short *, float *);
  long (*mhd)(wxFileName, long, long, unsigned short *, unsigned char *, float *);
  long (*nrrd)(wxFileName, long, long, unsigned short *, unsigned char *, float *);
  long (*hdr)(wxFileName, long, long, unsigned short *, unsigned char *, float *);
  long (*image)(wxFileName, wxFileName, long, long, long, unsigned short *, unsigned char *, float *);
  long (*dicom)(wxFileName, long, long, unsigned short *, unsigned char *, float *, bool);
};

// Static members only; nothing creates an instance.
class dicom_utility {
public:
  dicom_utility();
  ~dicom_utility();

  static dicom_t dicom;

  // Per-frame tables, indexed by the frame's position in the frame buffer, as
  // read from the image files. Sized together at frame 0 of a load (from the
  // pending RES_BUF_FRAMES), emptied together by clear_dicom; empty = absent.
  // Readers write entry `frame` only when frame < table_frames().
  static std::vector<dicom_pose> dicom_pos;
  static std::vector<double> dicom_xscale; // first pixel spacing value as stored, mm
  static std::vector<double> dicom_yscale; // second pixel spacing value as stored, mm
  static std::vector<long> dicom_content;  // content time HHMMSS as an integer, 0 when absent
  static long table_frames() { return (long)dicom_xscale.size(); }
  // Empties the tables and sizes them for n frames (none when n <= 0).
  static void size_tables(long n);

  static bool dicom_has_pos;   // the frame read last carried a position
  static bool filtering_in_3d; // the smoothing pass across frames is running

  // Reference values of the series being loaded: the first DICOM file read
  // after a reset sets them and every later frame must match them.
  static wxString checked_seriesuid;
  static long checked_size;                     // rows x columns
  static double checked_xscale, checked_yscale; // mm
  static bool set_checked;                      // a header read has just reset them; frame 0 keeps them
  // The file in which the last header read found several frames (a multi-frame
  // DICOM file, a multi-page image). Its frames are read from it alone, never
  // from numbered files beside it. Empty after a reset.
  static wxString multi_frame_file;

  // Which format reader recognised the file of its last call.
  static bool is_qct, is_mhd, is_nrrd, is_hdr, is_image;
  // The last frame read failed because the file holding it ends before it,
  // or could not be read as the frames before it were: a volume file, a file
  // of several frames or pages cut short, a file of the run or folder cut
  // short or changed while the load read it. The load ends there.
  static bool data_ended;
  // The last frame read failed on a file read whole, for what it holds: an
  // encoding, a sample size or a field no reading here takes, said by the
  // reader. Such a file is no end of the data: a folder's series goes on
  // past it.
  static bool frame_refused;
  // Counts the loads: a header read, or a first frame read without one (a
  // data file reading its frames again), begins one.
  static long load_number;

  // The reader protocol. frame -1: read the header into pending resource
  // values; -2: classify into dir_info; 0: first frame of a load (sizes the
  // per-frame tables); >= 0: read frame `index` of the file or series into the
  // caller's buffers (width x height each) and the tables at position `frame`.
  // Result: width x height, 0 when the file is not the reader's or failed.
  static long read_dicom_data(wxFileName file, long frame, long index, unsigned short *pixels16, unsigned char *pixels8,
                              float *pose);
  // read_dicom_data over the given readers.
  static long read_with(const volume_readers &readers, wxFileName file, long frame, long index,
                        unsigned short *pixels16, unsigned char *pixels8, float *pose);

  static long read_qct_data(wxFileName file, long frame, long index, unsigned short *pixels16, float *pose);
  static long read_mhd_data(wxFileName file, long frame, long index, unsigned short *pixels16, unsigned char *pixels8,
                            float *pose);
  static long read_nrrd_data(wxFileName file, long frame, long index, unsigned short *pixels16, unsigned char *pixels8,
                             float *pose);
  static long read_hdr_data(wxFileName file, long frame, long index, unsigned short *pixels16, unsigned char *pixels8,
                            float *pose);
  // file: as given to read_dicom_data; name: the file to read (from the
  // name-for-index rule); pages: 1 from read_dicom_data.
  static long read_image_data(wxFileName file, wxFileName name, long frame, long index, long pages,
                              unsigned short *pixels16, unsigned char *pixels8, float *pose);
  // The DICOM reader. multi_frame: the name-for-index rule found no file for
  // the index, so `name` is read as one file holding several frames.
  static long read_dicom_file(wxFileName name, long frame, long index, unsigned short *pixels16, unsigned char *pixels8,
                              float *pose, bool multi_frame);

  // The file to read for an index: a directory's index-th plain file (sorted by
  // name; the directory itself past the end); with `numbered` the last digit
  // run of the path advanced by index (the path itself when that number would
  // overflow or fall below 0); otherwise the path itself.
  static wxString name_for_index(const wxString &path, long index, bool numbered);
  // The file frame `index` of the image data at `file` is read from, as the
  // readers name it: the volume's data file (the file itself, or the detached
  // one its header names) when a volume reader took it; the file itself when
  // it holds all its frames; else a file of its folder or numbered run.
  static wxString frame_file_name(const wxFileName &file, long index);
  // The number of files that rule lists in a directory.
  static long directory_file_count(const wxString &dir);
  // At most how many frames the image data at path gives, judged from what lies
  // on disk before anything is read: a directory one per file it lists; a
  // DICOM file of several frames those whose pixel data it holds; a DICOM file
  // of one frame one per file of the numbered run it starts; any other file
  // no more than any reader takes.
  static long frames_held(const wxString &path);

  // Resets loaded, oriented, source ("Unknown"), units ("??"), dicom_has_pos and
  // empties the per-frame tables; the other fields of dicom keep their values.
  static void clear_dicom();

  // Windows 16-bit pixels into the target's 8-bit array (allocated when
  // absent) unless the target's stamp is current. A stamp of -2 asks for the
  // pending window values at once, without the pass across frames.
  static void window_dicom(unsigned short *pixels16, unsigned char **pixels8, long *size, long *stamp);
  // Smoothing strengths beyond this count as this: the kernel is then flat
  // over any image, and a bad value from a file cannot exhaust memory.
  static constexpr long max_filter_strength = 1L << 20;
  // Smooths within one image (strength a; a <= 0 copies); dst distinct from src.
  static void filter(unsigned short *src, long width, long height, long a, unsigned short *dst);
  // Smooths across the frames of a regular stack and windows every frame.
  static bool filter_in_3d(long a);

  // Loads a directory (after the series choice), a volume file, a numbered
  // run of files or a single file into bufp as pending values: 1 when frames
  // were loaded, 0 on failure or cancel.
  static long load_dicom_files(wxFileName file);

  // Structures of a DICOM RT Structure Set or Segmentation as contour objects
  // of the loaded frames, from CURRENT_OBJECT on. check: only reads and asks
  // (the number of labels when the user goes on); otherwise fills the objects
  // and returns the number of labels, or for a file cut short the objects up
  // to the last structure it held whole.
  static long read_dicom_object_data(wxFileName file, bool check);
  // A NIfTI or Analyze label volume as contour objects, label L into object
  // CURRENT_OBJECT + L - 1: the largest label, 0 when nothing was imported.
  static long read_hdr_object_data(wxFileName file);
  // Writes the loaded regular volume as NIfTI-1 (format 0) or NRRD (1): what
  // -2 the image data, -1 the label volume of every object's surface, 0 or
  // more that object's mask. True when the file (with its data file) was
  // written whole and is in place; false when nothing was written, after a
  // cancel, or when writing failed (any old file is then as it was). The
  // file's name came to be as `naming` says; a detached data file's is made
  // up. Both pass the write gate first.
  static bool create_voxel_data(wxFileName file, int format, int what, target_naming naming);

  // The bicubic value of a frame (RES_BUF_WIDTH x RES_BUF_HEIGHT stored
  // pixels) at column x + fx, row y + fy, in data units; the padding in data
  // units from the last column or row on and outside.
  static double interp(unsigned short *pixels, long x, long y, double fx, double fy);
  static double interp(unsigned char *pixels, long x, long y, double fx, double fy);
  // Samples the loaded stack at `count` evenly spaced points from start to end
  // (world, cm) into values (data units), averaged over a disc of parallel
  // segments `radius` pixels wide; keep_low keeps points between a frame above
  // the background and one at or below it. False (values untouched) when no
  // imported volume is loaded, count < 2, radius < 0 or a frame has no pose;
  // false also when a frame's image is missing.
  static bool sample_on_line(vertex3d start, vertex3d end, int count, double *values, int radius, bool keep_low);

  // Frame order and the positions stored in the tables.
  static bool check_dicom_frames();
  static void update_dicom_frame_list(std::vector<long> list);
  static bool reset_dicom_positions();
  // The per-frame tables with entry i taken from entry pick[i] (zero for an
  // entry the tables do not hold), so pick.size() entries long.
  static void pick_tables(const std::vector<long> &pick);
};
