// What an open says, as the program shows it: one message, each warning in it
// once, and a refused file's reason and name on its first line. The files are
// those the readers' tests open: written by nibabel, PIL, tifffile, VTK and
// teem's unu and by hand (tests/data/make/make_unusable_geometry.py,
// make_cut_images.py, make_tiff_thumbnails.py, make_tiff_kinds.py,
// make_header_fields.py, make_dicom_nifti_fields.py), the committed fixtures,
// and a few written here.

#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "support/made_files.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"

#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/document_reset.h"
#include "volume/open_messages.h"

#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

class open_reports : public document_fixture {
protected:
  static void SetUpTestSuite() {
    fs::remove_all(folder());
    fs::create_directories(folder());
    for (const char *script : {"make_unusable_geometry.py", "make_cut_images.py", "make_tiff_thumbnails.py",
                               "make_tiff_kinds.py", "make_header_fields.py", "make_dicom_nifti_fields.py"}) {
      std::string out;
      const fs::path made = make_files(script, "reports", &out);
      ASSERT_FALSE(made.empty()) << out;
      // The single files: a DICOM series' folder is not one of the files opened here.
      for (const fs::directory_entry &e : fs::directory_iterator(made))
        if (e.is_regular_file())
          fs::copy_file(e.path(), folder() / e.path().filename(), fs::copy_options::overwrite_existing);
      fs::remove_all(made);
    }
    for (const char *fixture : {"nifti/flat2d.nii", "nifti/float64.nii", "nifti/four_d2.nii", "nrrd/missing.nhdr",
                                "qct/unmarked.qct", "dq/short.dq"})
      fs::copy_file(fs::path(KEL_TEST_DATA) / fixture, folder() / fs::path(fixture).filename(),
                    fs::copy_options::overwrite_existing);
    std::ofstream(folder() / "offset_inf.mhd")
        << "ObjectType = Image\nNDims = 3\nDimSize = 2 2 2\nElementType = MET_UCHAR\nElementSpacing = 1 1 1\n"
           "Offset = 0 inf 0\nElementDataFile = offset_inf.raw\n";
    std::ofstream(folder() / "offset_inf.raw") << std::string(8, ' ');
    std::ofstream(folder() / "noise.png") << "not an image at all";
    // Image data whose data file is there already is refused before it is read.
    std::ofstream(folder() / "converted.nii") << "";
    std::ofstream(folder() / "converted.dq") << "";
  }
  static void TearDownTestSuite() { fs::remove_all(folder()); }
  // The process's own folder, named in letters: with digits, the folder of
  // another run of these tests started next to this one (its number one on)
  // would make a file here one of a numbered run across the two folders.
  static fs::path folder() {
    std::string name = "kel_open_reports_";
    for (const char digit : std::to_string(::getpid()))
      name += char('a' + (digit - '0'));
    return fs::temp_directory_path() / name;
  }

  // Opens the file as the File menu does, and gives the one message shown.
  captured_log open(const std::string &file, bool *opened) {
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    const std::string path = (folder() / file).string();
    log_capture log;
    {
      open_messages said;
      *opened = fs::path(file).extension() == ".dq" ? try_read_dorvanix_file(path) : read_other_file(path);
      said.finish(*opened, path);
    }
    std::vector<captured_log> shown;
    for (const captured_log &e : log.entries())
      if (e.level <= wxLOG_Message) shown.push_back(e);
    EXPECT_EQ(shown.size(), 1u) << log.dump();
    return shown.empty() ? captured_log{wxLOG_Warning, ""} : shown[0];
  }
};

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line))
    out.push_back(line);
  return out;
}

struct report_case {
  const char *file;
  bool opens;
  const char *first;              // what the first line holds besides the file's name
  std::vector<const char *> said; // every other message, in order, each once
  wxLogLevel level = wxLOG_Warning;
};

#define NO_ORIENTATION "This NRRD file does not contain a spatial orientation: presuming alignment with data axes."
#define NO_ORIGIN "This NRRD file does not contain a spatial origin: presuming (0, 0, 0)."
#define NO_LOCATIONS                                                                                                   \
  "This data contains multiple 2D frames with no locations.\nIf this is intended to be a 3D data set, you need to "    \
  "provide these.\nTry using 'configure', 'image location' to set the frame spacing and pixel size."
#define NOT_3D "This NIfTI or Analyze file contains data which is not 3D.\nKelmorant can only load 3D data sets."

const report_case report_cases[] = {
    {"nifti_pixdim_zero.nii", false, "gives a voxel size pixdim[2] of 0 mm", {}},
    {"nifti_pixdim_tiny.nii", false, "gives a voxel size pixdim[1] of 1e-30 mm", {}},
    {"nifti_pixdim_nan.nii", false, "gives a voxel size pixdim[3] of nan mm", {}},
    {"nifti_sform_zero.nii", false, "do not point three different ways", {}},
    {"nrrd_spacings_zero.nrrd", false, "gives axis 1 a spacing of 0 mm", {NO_ORIENTATION}},
    {"nrrd_directions_zero.nrrd", false, "do not point three different ways", {}},
    {"nrrd_directions_flat.nrrd", false, "do not point three different ways", {}},
    {"mhd_spacing_tiny.mhd", false, "gives an element spacing of 1e-30 mm", {}},
    {"qct_spacing_zero.qct", false, "its pixel size, 0 x 0 mm, is not two finite numbers", {}},
    {"offset_inf.mhd", false, "its frame positions and pixel sizes must be", {}},
    {"missing.nhdr", false, "The detached NRRD data file 'nowhere.raw' does not exist", {NO_ORIGIN, NO_ORIENTATION}},
    {"flat2d.nii", false, "'flat2d.nii' gives dim[0] 2: Kelmorant reads volumes of three axes in space only.", {}},
    {"four_d2.nii", false, "'four_d2.nii' gives dim[0] 4 with dim[4] 2: its axis 4 is no axis in space", {}},
    {"float64.nii", false, "'float64.nii' gives datatype 64 (64-bit floats): Kelmorant reads the datatypes", {}},
    {"sform_shear_in_slice.nii", false, "has an sform whose rows and columns", {}},
    {"half.tif", false, "gives SampleFormat 3", {}},
    {"grey16.png", false, "has 16-bit grey samples", {}},
    {"mhd_channels.mhd", false, "gives ElementNumberOfChannels = 3", {}},
    {"mhd_header_short.mhd", false, "gives HeaderSize = -5", {}},
    {"nrrd_gzip_last.nhdr", false, "gives byte skip -1 with gzip encoding", {NO_ORIGIN, NO_ORIENTATION}},
    {"cut.png", false, "Failed to read image data from file", {}},
    {"noise.png", false, "Failed to read image data from file", {}},
    {"unmarked.qct", false, "Failed to read image data from file", {}},
    {"converted.nii", false, "converted.nii: This data has already been converted to Dorvanix format.", {}},
    // Fields no reading honours, and samples the toolkit would cut to 8 bits.
    {"nrrd_list.nhdr", false, "gives data file: LIST 2", {}},
    {"nrrd_pattern.nhdr", false, "gives data file: slice%02d.raw 0 4 1 2", {}},
    {"nrrd_space_units_seconds.nhdr", false, "gives space units", {}},
    {"mhd_list.mhd", false, "gives ElementDataFile = LIST 2D", {}},
    {"mhd_local.mhd", false, "gives ElementDataFile = LOCAL", {}},
    {"mhd_missing.mhd", false, "gives ElementDataFile = missing.raw, which does not exist", {}},
    {"float32.tif", false, "gives SampleFormat 3", {}},
    {"int32.tif", false, "gives BitsPerSample 32", {}},
    {"rgb16.png", false, "has 16-bit colour samples", {}},
    {"grey16_text.pgm", false, "has 16-bit samples (maximum value 65535)", {}},
    {"jpeg12.jpg", false, "has 12-bit samples (precision 12)", {}},
    // An axis that is no axis in space, other dimensions, types, encodings
    // and byte orders not read, and headers without their marks.
    {"nrrd_rgb.nhdr", false, "gives kinds: RGB-color domain domain: its axis 1 is no axis in space", {}},
    {"nrrd_vector.nhdr", false, "gives kinds: 3-vector space space space: its axis 1 is no axis in space", {}},
    {"nrrd_dimension4.nhdr", false, "gives dimension: 4: Kelmorant reads NRRD volumes of three dimensions only.", {}},
    {"nrrd_float.nhdr", false, "gives type: float: Kelmorant reads NRRD samples of 8 or 16 bits", {}},
    {"nrrd_bzip2.nhdr", false, "gives encoding: bzip2: Kelmorant reads raw or gzip NRRD data only.", {}},
    {"mhd_ndims2.mhd", false, "gives NDims = 2: Kelmorant reads MHD volumes of three dimensions only.", {}},
    {"mhd_float.mhd", false, "gives ElementType = MET_FLOAT: Kelmorant reads MHD samples of types", {}},
    {"mhd_compressed.mhd", false, "gives CompressedData = True: Kelmorant reads uncompressed MHD data only.", {}},
    {"big_endian.nii.gz", false, "gives sizeof_hdr 348 in big-endian byte order", {}},
    {"pair_gz.hdr.gz", false, "is compressed and gives magic 'ni1', the header of a pair", {}},
    {"analyze_zero.hdr", false, "gives extents 0 and no NIfTI magic", {}},
    {"rgb24.nii", false, "gives datatype 128 (RGB colours)", {}},
    {"vector.nii", false, "gives dim[0] 5 with dim[5] 3: its axis 5 is no axis in space", {}},
    {"short.dq",
     false,
     "short.dq: The frames named short.dxi were looked for at",
     {"Error opening data file for reading in.", "Failed when reading RES_BIN_IM_FILENAME short.dxi"},
     wxLOG_Error},
    // Taken, with what was put right said once each.
    {"nrrd_spacing_negative.nrrd", true, NO_ORIENTATION, {"@negative"}},
    {"thumbnail_last.tif", true, "The TIFF file 'thumbnail_last.tif' has a page of another size", {NO_LOCATIONS}},
    {"cut_baseline.jpg", true, "The JPEG image 'cut_baseline.jpg' is cut short", {}},
    {"bitpix_low.nii", true, "gives bitpix 8, which does not fit its datatype 4", {}},
};

TEST_F(open_reports, one_message_names_a_refused_file_and_why_first_and_says_each_thing_once) {
  for (const report_case &c : report_cases) {
    SCOPED_TRACE(c.file);
    bool opened = !c.opens;
    const captured_log shown = open(c.file, &opened);
    EXPECT_EQ(opened, c.opens);
    EXPECT_EQ(shown.level, c.level) << shown.text;
    const std::vector<std::string> lines = lines_of(shown.text);
    ASSERT_FALSE(lines.empty());
    if (!c.opens) {
      EXPECT_NE(lines[0].find(c.file), std::string::npos) << shown.text;
    }
    EXPECT_NE(lines[0].find(c.first), std::string::npos) << shown.text;
    std::set<std::string> seen;
    for (const std::string &line : lines)
      if (!line.empty()) {
        EXPECT_TRUE(seen.insert(line).second) << "said twice: " << line << "\n" << shown.text;
      }
    // The messages after the first, in order, and nothing else.
    std::string rest;
    for (const char *said : c.said) {
      std::string text = said;
      if (text == "@negative")
        text = "The NRRD file '" + std::string(c.file) +
               "' gives axis 1 a spacing of -0.8 mm; its magnitude is "
               "used along the reversed axis.";
      rest += "\n\n" + text;
    }
    const size_t first_end = shown.text.find("\n\n");
    EXPECT_EQ(first_end == std::string::npos ? std::string() : shown.text.substr(first_end), rest);
  }
}

// What a load says, before the report gathers it: the reader that refuses a
// file says why once, where the look at which reader takes the file, the
// header read and the first frame each said it again.
TEST_F(open_reports, a_refused_files_reason_is_said_once_a_load) {
  for (const char *file : {"nrrd_list.nhdr",
                           "nrrd_space_units_seconds.nhdr",
                           "mhd_list.mhd",
                           "mhd_missing.mhd",
                           "mhd_channels.mhd",
                           "mhd_spacing_tiny.mhd",
                           "flat2d.nii",
                           "float64.nii",
                           "sform_shear_in_slice.nii",
                           "nifti_pixdim_zero.nii",
                           "float32.tif",
                           "rgb16.png",
                           "nrrd_rgb.nhdr",
                           "nrrd_vector.nhdr",
                           "nrrd_time.nhdr",
                           "nrrd_complex.nhdr",
                           "nrrd_centers_none.nhdr",
                           "nrrd_directions_none.nhdr",
                           "nrrd_space_time_axis.nhdr",
                           "nrrd_dimension4.nhdr",
                           "nrrd_dimension2.nhdr",
                           "nrrd_float.nhdr",
                           "nrrd_int.nhdr",
                           "nrrd_ascii.nhdr",
                           "nrrd_bzip2.nhdr",
                           "nrrd_space_left_handed.nhdr",
                           "mhd_ndims2.mhd",
                           "mhd_float.mhd",
                           "mhd_compressed.mhd",
                           "mhd_text.mhd",
                           "big_endian.nii",
                           "big_endian.nii.gz",
                           "pair_gz.hdr.gz",
                           "analyze_zero.hdr",
                           "complex.nii",
                           "rgb24.nii",
                           "dims_four_of_two.nii",
                           "vector.nii",
                           "flat.nii"}) {
    SCOPED_TRACE(file);
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    log_capture log;
    EXPECT_FALSE(read_other_file((folder() / file).string()));
    std::map<std::string, int> said;
    for (const captured_log &e : log.entries())
      if (e.level <= wxLOG_Message) ++said[e.text];
    EXPECT_EQ(said.size(), 2u) << log.dump(); // the reason, and that nothing was read
    for (const auto &[text, times] : said)
      EXPECT_EQ(times, 1) << text;
  }
}

// Every reader that takes a count of samples or axes from its header reads
// colour samples as colours are read (their mean, in frames the picture's
// size) or refuses the file naming the field and its value: no colour,
// vector, channel or time axis ever becomes an axis in space.
TEST_F(open_reports, a_colour_or_vector_axis_never_becomes_an_axis_in_space) {
  struct walk {
    const char *file;
    const char *refusal; // what the reason says, or nullptr for a file read
    long width = 0, height = 0, frames = 0;
  };
  for (const walk &w : {
           walk{"nrrd_rgb.nhdr", "gives kinds: RGB-color domain domain: its axis 1 is no axis in space"},
           walk{"nrrd_vector.nhdr", "gives kinds: 3-vector space space space: its axis 1 is no axis in space"},
           walk{"nrrd_time.nhdr", "gives kinds: space space time: its axis 3 is no axis in space"},
           walk{"mhd_channels.mhd", "gives ElementNumberOfChannels = 3"},
           walk{"rgb24.nii", "gives datatype 128 (RGB colours)"},
           walk{"vector.nii", "gives dim[0] 5 with dim[5] 3: its axis 5 is no axis in space"},
           walk{"four_samples.dcm", "gives Samples per Pixel 4"},
           walk{"grey_extra16.tif", "gives SamplesPerPixel 3 for its 16-bit grey pixels"},
           walk{"channels.tif", "gives ImageDescription channels=2 with slices=5"},
           walk{"rgb_pixels.dcm", nullptr, 12, 10, 1},
           walk{"rgb_thumb_first.tif", nullptr, 32, 24, 3},
           walk{"rgb565.bmp", nullptr, 32, 24, 1},
       }) {
    SCOPED_TRACE(w.file);
    clear_static_resources();
    base_res_t::make_pending_writes_happen();
    log_capture log;
    const bool opened = read_other_file((folder() / w.file).string());
    EXPECT_EQ(opened, w.refusal == nullptr) << log.dump();
    if (w.refusal) {
      EXPECT_TRUE(log.contains(w.refusal)) << log.dump();
      continue;
    }
    EXPECT_EQ(res->RES_BUF_WIDTH->value, w.width);
    EXPECT_EQ(res->RES_BUF_HEIGHT->value, w.height);
    EXPECT_EQ((long)bufp->images.size(), w.frames);
  }
}

// The rule alone: repeats dropped, the gravest level kept, a refusal's reason
// taken from the last message before the general failure.
TEST(open_report_rule, each_message_once_and_the_reason_of_a_refusal_first) {
  const wxString failed = image_data_refusal("/d/a.nii");
  const std::vector<logged_message> logged = {{wxLOG_Warning, "fallback"},
                                              {wxLOG_Warning, "reason in a.nii"},
                                              {wxLOG_Error, "fallback"},
                                              {wxLOG_Warning, "reason in a.nii"},
                                              {wxLOG_Warning, failed}};
  const open_report refused = make_open_report(logged, false, "/d/a.nii");
  EXPECT_EQ(refused.level, wxLOG_Error);
  // Refused with a reason, the general guess at no image data would contradict it.
  EXPECT_EQ(refused.text, "reason in a.nii\n\nfallback");
  const open_report taken = make_open_report(logged, true, "/d/a.nii");
  EXPECT_EQ(taken.text, "fallback\n\nreason in a.nii\n\n" + failed.BeforeLast('\n'));
  // A reason that does not name the file is led by its name; a folder's too.
  EXPECT_EQ(make_open_report({{wxLOG_Warning, "not 3D"}}, false, "/d/a.nii").text, "a.nii: not 3D");
  EXPECT_EQ(make_open_report({{wxLOG_Warning, "no series"}}, false, "/d/ct1/").text, "ct1: no series");
  EXPECT_EQ(make_open_report({}, false, "/d/a.nii").text, "");
  const open_report alone = make_open_report({{wxLOG_Warning, failed}}, false, "/d/a.nii");
  EXPECT_EQ(alone.text, failed.BeforeLast('\n'));
}

} // namespace
