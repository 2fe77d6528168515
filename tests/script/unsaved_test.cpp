// What a script changes in the document is unsaved until the document is
// saved, as the user's own change is: after a save, every value of the data
// file a script's `param` sets leaves the document unsaved, naming its group,
// and Close asks. Reading a data file counts nothing.

#include "script_fixture.h"

#include "support/document_fixture.h"
#include "support/log_capture.h"
#include "volume/data_file.h"
#include "volume/document_files.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

class script_unsaved : public document_fixture {
protected:
  void SetUp() override {
    document_fixture::SetUp();
    script =
        std::make_unique<Script>([this] { return text; }, [this](const wxString &s) { printed += s; }, host, progress);
    for (const char *ext : {".dq", ".dxi"})
      fs::copy_file(fs::path(KEL_TEST_DATA) / "dq" / (std::string("posed") + ext), dir / ("posed" + std::string(ext)));
    path = wxString((dir / "posed.dq").string());
  }
  void TearDown() override {
    script.reset();
    document_fixture::TearDown();
  }
  bool run(const wxString &script_text) {
    text = script_text;
    printed.clear();
    return script->Run();
  }
  // The first line of the data file that begins with the keyword.
  std::string file_line(const std::string &keyword) const {
    std::ifstream in(dir / "posed.dq");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(keyword + " ", 0) == 0) return line;
    return {};
  }

  wxString path, text, printed;
  fake_host host;
  fake_progress progress;
  std::unique_ptr<Script> script;
};

// The value text of a setting other than the one it holds, in the form its
// line takes; empty for a resource that is not a setting of one value.
wxString another_value(base_res_t *r) {
  if (auto *l = dynamic_cast<long_res_t *>(r)) return wxString::Format("%ld", l->value + 1);
  if (auto *d = dynamic_cast<double_res_t *>(r)) return wxString::FromCDouble(d->value == 0.25 ? 0.5 : 0.25);
  if (auto *b = dynamic_cast<bool_res_t *>(r)) return b->value ? "false" : "true";
  // A word: a script line ends at a "#".
  if (auto *s = dynamic_cast<wxString_res_t *>(r)) return s->value == "Changed" ? "Altered" : "Changed";
  return {};
}

wxString group_of(const base_res_t *r) {
  for (int i = 0; i < RES_GROUP_COUNT; ++i)
    if (r->group_mask & (1ul << i)) return res_group_msg[i];
  return {};
}

// Every resource of the data file, set by a script after a save: a setting
// to another value, a section by a line of its own. What describes the loaded
// frames is refused, as are the comment mark (a script line ends at a "#")
// and contour lines (read only after a data file's header): those leave the
// document saved.
TEST_F(script_unsaved, every_value_a_param_sets_in_the_data_file_leaves_the_document_unsaved) {
  log_capture log;
  ASSERT_TRUE(try_read_dorvanix_file(path)) << log.dump();
  ASSERT_EQ(unsaved_changes_question(), "") << "a file just read";
  const std::set<wxString> not_set = {
      "RES_BUF_WIDTH", "RES_BUF_HEIGHT",       "RES_BUF_FRAMES",  "RES_FRAME_SIZE",      "RES_POS_REC", "RES_BUF_RF",
      "RES_BUF_DICOM", "RES_DICOM_FRAME_LIST", "RES_END_HEADER",  "RES_BIN_IM_FILENAME", "IM",          "#",
      "CONT",          "RES_FRAME_FILE",       "RES_FRAME_PIXELS"};
  const std::map<wxString, wxString> section_lines = {
      {"#", "# a note"},
      {"CONT", "CONT 0 3 1 2 6 6.5 6 6.5 9.25"},
      {"OBJECT", "OBJECT 0 0 40 200 0 0.5 0.4 0 0 Pancreas"},
      {"VOLUME", "VOLUME 0 6 255 0 0 100 0 90 0 0"},
      {"RESLICE", "RESLICE 2 0.2 0.2 3"},
      {"LANDMARK", "LANDMARK 2D 1 2 0 Tip"},
      {"CURVE", "CURVE 5 0 Left iliac crest"},
      {"FIDUCIAL", "FIDUCIAL 0.5 0 0 Pin"},
  };
  std::vector<base_res_t *> in_file;
  for (base_res_t *r = base_res_t::all_resources; r; r = r->next_resource)
    if (r->file_mask & (MASK_DATA_HEADER | MASK_DATA_BODY)) in_file.push_back(r);
  ASSERT_GT(in_file.size(), 100u);
  for (base_res_t *r : in_file) {
    const wxString keyword(r->name);
    SCOPED_TRACE(keyword.utf8_string());
    ASSERT_TRUE(try_write_dorvanix_file(path)) << log.dump();
    ASSERT_EQ(unsaved_changes_question(), "") << "saved";
    const auto section = section_lines.find(keyword);
    const wxString value = another_value(r);
    ASSERT_TRUE(section != section_lines.end() || !value.empty() || not_set.count(keyword)) << "no line to set it with";
    const wxString line =
        section != section_lines.end() ? section->second : keyword + " " + (value.empty() ? "1" : value);
    const wxString before = value.empty() ? wxString() : r->get_value_as_string();
    const bool ran = run("param " + line + "\n");
    if (not_set.count(keyword)) {
      EXPECT_FALSE(ran) << printed;
      EXPECT_EQ(unsaved_changes_question(), "") << "refused, nothing changed";
      continue;
    }
    ASSERT_TRUE(ran) << printed;
    if (!before.empty()) ASSERT_NE(r->get_value_as_string(), before) << "the script changed nothing";
    const wxString question = unsaved_changes_question();
    EXPECT_TRUE(question.Contains(" - " + group_of(r) + "\n")) << question;
  }
  EXPECT_EQ(res->RES_OBJECT->read(nullptr)[0].name, "Pancreas");
}

} // namespace
