#pragma once
// One forward pass over the data elements of a DICOM file held in memory,
// collecting the values the volume reader needs into a plain record. Nothing
// here logs or touches the store, so it can be driven by tests and fuzzers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct dicom_vec3 {
  double x = 0, y = 0, z = 0;
};

// One item of encapsulated pixel data: where its bytes lie in the file.
struct dicom_fragment {
  uint64_t offset = 0; // first byte of the fragment's value
  uint32_t length = 0;
  uint64_t item_offset = 0; // the item's tag, relative to the first fragment's tag
};

struct dicom_header {
  // Encoding of the elements outside group 0002.
  bool big_endian = false;
  bool implicit_vr = false;
  bool have_transfer_syntax = false;
  std::string transfer_syntax; // its UID, empty when the file names none

  std::string modality = "DICOM";
  bool modality_present = false;
  std::string series_uid;
  // What tells this image from every other: the SOP Instance UID, else the
  // file meta's Media Storage SOP Instance UID; empty when the file gives neither.
  std::string sop_uid;
  std::string description;
  std::string dose_units;
  long content_time = 0;

  double slice_thickness = 0; // mm
  int samples = 1;
  std::string photometric;      // Photometric Interpretation, e.g. "RGB", "YBR_FULL_422"
  int planar_configuration = 0; // 1: colour stored plane by plane
  int rows = 0;
  int columns = 0;
  int bits_allocated = 0;
  int bits_stored = 0; // 0 when the file gives none: as allocated
  int high_bit = -1;   // -1 when the file gives none
  int pixel_representation = 0;
  uint16_t padding_value = 0;
  bool padding_known = false;
  // Pixel Padding Range Limit: with the padding value, every stored value
  // between the two is padding.
  uint16_t padding_limit = 0;
  bool padding_limit_known = false;

  double window_centre = 1000;
  double window_width = 2000;
  double intercept = -1000;
  double slope = 1;
  bool rescale_known = false;
  // The rescale of each frame in the per-frame functional groups, in the
  // order met: slope, then intercept.
  std::vector<std::pair<double, double>> frame_rescales;
  // The Modality LUT Sequence's first item: the LUT Descriptor (entries, 0
  // for 65536; first stored value mapped, as a 16-bit word; bits of an
  // entry) and the LUT Data, words in the file's byte order taken as numbers.
  bool modality_lut = false; // the sequence is there
  bool lut_descriptor_known = false;
  uint16_t lut_descriptor[3] = {0, 0, 0};
  std::vector<uint16_t> lut_data;
  uint64_t lut_data_bytes = 0; // as the element gives them
  std::string lut_type;        // Modality LUT Type, e.g. "HU"
  double dose_scaling = 0;
  bool dose_scaling_known = false;
  double frame_offset_spacing = 0; // Grid Frame Offset Vector: second value minus first, mm

  long number_of_frames = 1;
  bool multi_frame = false; // Number of Frames of 2 or more

  double spacing[2] = {0, 0}; // Pixel Spacing as stored: row spacing, column spacing (mm)
  bool spacing_known = false;
  std::string spacing_refused; // the text of a Pixel Spacing taken as absent, empty when none
  double slice_location = 0;
  bool slice_location_known = false;

  // Positions and directions in the order met (one per frame in enhanced
  // files). The functional groups' override the top-level ones, the
  // per-frame groups' the shared groups': only those of the innermost level
  // met are kept.
  std::vector<dicom_vec3> positions;
  bool position_known = false;
  std::vector<dicom_vec3> row_dirs, col_dirs;
  dicom_vec3 row_dir{1, 0, 0}, col_dir{0, 1, 0}; // the current ones
  bool orientation_known = false;
  // The text of the first Image Orientation (Patient) that is not two
  // directions at an angle to each other, empty when none: such a value
  // gives rows along x and columns along y.
  std::string orientation_refused;

  // Pixel Data: an uncompressed value, or the fragments of encapsulated data.
  // float_pixels: the tag of Float or Double Float Pixel Data, which stood in
  // its place (0 when none).
  uint32_t float_pixels = 0;
  bool encapsulated = false;
  uint64_t pixel_offset = 0;
  uint64_t pixel_length = 0; // bytes of the value actually present in the file
  bool pixel_cut = false;    // the value runs past the end of the file
  // A file of the DICOM file format ("DICM" after its preamble) that ends
  // inside an element before its Pixel Data, as a file cut short does; one
  // without pixel data ends after its last element.
  bool cut_before_pixels = false;
  std::vector<uint32_t> offset_table;
  std::vector<dicom_fragment> fragments;
  // Per frame of several in encapsulated data, its fragments as [first, last),
  // {0, 0} when the frame cannot be told apart; filled by dicom_index_frames.
  std::vector<std::pair<size_t, size_t>> frame_fragments;
};

enum class dicom_parse_result {
  pixel_data,     // Pixel Data was reached; the record is complete
  no_pixel_data,  // the file ended first (no image, not DICOM, or cut short)
  bad_pixel_data, // encapsulated pixel data whose items are damaged or run past the end
  deflated,       // the data set is deflated (its transfer syntax is in the record)
};

// The transfer syntax whose data set is deflated.
constexpr const char *dicom_deflated_syntax = "1.2.840.10008.1.2.1.99";

dicom_parse_result dicom_parse(const unsigned char *data, size_t size, dicom_header &h);

// The fragments of frame `index` of encapsulated data (data: the parsed file),
// as [first, last): every fragment for a single frame; for several frames one
// fragment each, or as the offset table or the frames' start markers group
// them. An index not below the number of frames selects frame 0. false when
// the frames cannot be told apart in the fragments.
bool dicom_frame_fragments(const dicom_header &h, const unsigned char *data, long index, size_t *first, size_t *last);

// Finds the fragments of every frame once, so that reading frame k of a file
// kept open costs the same whatever k is.
void dicom_index_frames(dicom_header &h, const unsigned char *data);
