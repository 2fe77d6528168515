// A document without image frames (landmarks, fiducials or curves only) saves
// a data file whose frames file is there, so that the data file opens again as
// it was saved, by Save under the names a closed document gets and by Save as.

#include "core/dynabuf.h"
#include "resources/landmark_lines.h"
#include "resources/res_catalogue.h"
#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "volume/data_file.h"
#include "volume/document_files.h"
#include "volume/document_reset.h"

#include <functional>

namespace fs = std::filesystem;

namespace {

using frameless_save = document_fixture;

landmarks &marks() { return *res->RES_LANDMARKS->value; }
curve_set &curves() { return *res->RES_CURVE->value; }

// What the document holds that a frameless data file carries.
std::string marks_text() {
  std::string text;
  append_landmark_lines(text, marks());
  append_curve_lines(text, curves());
  return text;
}

struct content_case {
  const char *name;
  std::function<void()> add;
};

const content_case contents[] = {
    {"fiducial", [] { marks().add(vertex3d(1, 2, 3), LMARK_FIDUCIAL); }},
    {"data landmark", [] { marks().add(vertex3d(0.5, -1, 2), "Apex", LMARK_DATA); }},
    {"surface landmark and curve",
     [] {
       marks().add(vertex3d(1, 1, 1), vertex3d(0, 0, 1), 3, "Tip");
       curve c;
       c.name = "Rim";
       c.object = 3;
       c.closed = true;
       c.points = {{vertex3d(1, 0, 0), vertex3d(1, 0, 0), 0}, {vertex3d(0, 1, 0), vertex3d(0, 1, 0), 0}};
       curves().push_back(c);
     }},
};

struct save_way {
  const char *name;
  std::function<bool(const fs::path &dir, fs::path *data_file, fs::path *frames_file)> save;
};

const save_way ways[] = {
    {"save under the closed document's names",
     [](const fs::path &dir, fs::path *data_file, fs::path *frames_file) {
       *data_file = dir / "dorvanix_data_1.dq";
       *frames_file = dir / "dorvanix_data_1.dxi";
       return try_write_dorvanix_file(res->RES_ASCII_FILENAME->value.GetFullPath());
     }},
    {"save as",
     [](const fs::path &dir, fs::path *data_file, fs::path *frames_file) {
       *data_file = dir / "marks.dq";
       *frames_file = dir / "marks.dxi";
       return save_document_as(plan_save_as(data_file->string(), false, 0));
     }},
};

TEST_F(frameless_save, a_document_without_frames_reopens_as_it_was_saved) {
  for (const save_way &way : ways)
    for (const content_case &c : contents) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.name);
      marks().clear();
      close_document((dir / "dorvanix_data_1.dq").string(), "dorvanix_data_1.dxi");
      c.add();
      const std::string before = marks_text();
      ASSERT_FALSE(before.empty());

      log_capture log;
      fs::path data_file, frames_file;
      ASSERT_TRUE(way.save(dir, &data_file, &frames_file)) << log.dump();
      const std::string saved = slurp(data_file);
      // The frames file the data file names is there, holding no frame.
      ASSERT_TRUE(fs::is_regular_file(frames_file));
      EXPECT_EQ(fs::file_size(frames_file), 0u);

      // Fiducials outlive a closed document: the reopened ones come from the file.
      close_document((dir / "other.dq").string(), "other.dxi");
      marks().clear();
      ASSERT_TRUE(try_read_dorvanix_file(data_file.string())) << log.dump();
      EXPECT_EQ(res->RES_BUF_FRAMES->value, 0);
      EXPECT_TRUE(bufp->images.empty());
      EXPECT_EQ(marks_text(), before);
      ASSERT_TRUE(try_write_dorvanix_file(data_file.string())) << log.dump();
      EXPECT_EQ(slurp(data_file), saved);
      fs::remove(data_file);
      fs::remove(frames_file);
    }
}

} // namespace
