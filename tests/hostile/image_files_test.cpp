// Hostile numbers in the headers of image files opened as a document: the
// origin of a MetaImage or NRRD volume becomes every frame's pose, its
// spacing the pixel size. The load is refused whole and the document stays
// empty.

#include "hostile_values.h"

#include "core/dynabuf.h"
#include "resources/res_catalogue.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "volume/document_files.h"

#include <fstream>

namespace {

struct image_entry {
  const char *name;
  const char *file;
  const char *header; // with the value at "@"
  // The values the reader itself refuses first (a spacing that is not a
  // finite number above 0), with its own warning, the value at "@".
  const char *reader_keys = "";
  const char *reader_message = nullptr;
};

const image_entry image_entries[] = {
    {"mhd_offset", "v.mhd",
     "ObjectType = Image\nNDims = 3\nDimSize = 2 2 2\nElementType = MET_UCHAR\nElementSpacing = 1 1 1\n"
     "Offset = 0 @ 0\nElementDataFile = v.raw\n"},
    {"mhd_spacing", "v.mhd",
     "ObjectType = Image\nNDims = 3\nDimSize = 2 2 2\nElementType = MET_UCHAR\nElementSpacing = @ 1 1\n"
     "Offset = 0 0 0\nElementDataFile = v.raw\n",
     ",nan,inf,minus_inf,",
     "The MHD file 'v.mhd' gives an element spacing of @ mm: spacings must be finite numbers of at least 0.00001 mm."},
    {"nrrd_origin", "v.nrrd",
     "NRRD0004\ntype: unsigned char\ndimension: 3\nsizes: 2 2 2\nspace: left-posterior-superior\n"
     "space directions: (1,0,0) (0,1,0) (0,0,1)\nspace origin: (0,0,@)\nencoding: raw\ndata file: v.raw\n"},
};

class image_file_values : public document_fixture,
                          public testing::WithParamInterface<std::tuple<image_entry, hostile_value>> {};

TEST_P(image_file_values, a_hostile_number_refuses_the_load) {
  const image_entry &e = std::get<0>(GetParam());
  const hostile_value &v = std::get<1>(GetParam());
  std::string header = e.header;
  header.replace(header.find('@'), 1, v.text);
  std::ofstream(dir / e.file, std::ios::binary) << header;
  std::ofstream(dir / "v.raw", std::ios::binary) << std::string(8, '\x20');
  const std::string path = (dir / e.file).string();

  log_capture log;
  EXPECT_EQ(read_other_file(path), !v.refused) << log.dump();
  const bool by_reader = std::string(e.reader_keys).find("," + std::string(v.key) + ",") != std::string::npos;
  std::string message = by_reader
                            ? std::string(e.reader_message)
                            : "Could not load " + path + ": its frame positions and pixel sizes must be " GEOMETRY_RULE;
  if (by_reader) message.replace(message.find('@'), 1, v.text);
  EXPECT_EQ(log.has(wxLOG_Warning, message), v.refused) << log.dump();
  EXPECT_EQ(bufp->images.empty(), v.refused);
  EXPECT_EQ(res->RES_BUF_FRAMES->value == 0, v.refused);
  for (const counted_array_ptr<float> &pose : bufp->positions)
    for (int k = 0; k < 6; ++k)
      EXPECT_TRUE(std::isfinite(pose[k]));
}

INSTANTIATE_TEST_SUITE_P(entries, image_file_values,
                         testing::Combine(testing::ValuesIn(image_entries), testing::ValuesIn(hostile_values)),
                         entry_value_name<image_entry>);

} // namespace
