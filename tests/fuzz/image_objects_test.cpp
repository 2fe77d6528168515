// Inputs the fuzz targets of the TIFF reader, the DICOM codecs, the object
// imports and the volume presets found troublesome, read through the
// program's own entry points: each is refused cleanly, and the files they
// were cut from still read.

#include "support/document_fixture.h"

#include "resources/res_catalogue.h"
#include "volume/dicom_utility.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string fuzz_data(const std::string &name) { return std::string(KEL_TEST_DATA) + "/" + name; }

class tiff_findings : public document_fixture {};

// The header read of a TIFF: width x height, or -1 when the file is refused.
TEST_F(tiff_findings, pages_larger_than_their_file_are_refused_before_any_buffer_is_sized) {
  struct row {
    const char *file;
    long expected;
  };
  const row rows[] = {
      // An uncompressed 16-bit grey page of 4096 x 4096 in 842 bytes, once
      // read as a page of the volume.
      {"fuzz/tiff_fuzz/grey16_page_larger_than_file.tif", -1},
      // An uncompressed four-sample page of 23304 x 2244 in 245 bytes, once
      // handed to the toolkit, which sized a 200 MB raster for it.
      {"fuzz/tiff_fuzz/rgba_page_larger_than_file.tif", -1},
      // The fixture the first was cut from: 8 x 6 pixels, all in the file.
      {"image/window.tif", 8 * 6},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.file);
    dicom_utility::clear_dicom();
    const wxFileName file(wxString::FromUTF8(fuzz_data(r.file)));
    EXPECT_EQ(dicom_utility::read_image_data(file, file, -1, 0, 1, nullptr, nullptr, nullptr), r.expected);
    base_res_t::cancel_all_pending_changes();
  }
}

} // namespace
