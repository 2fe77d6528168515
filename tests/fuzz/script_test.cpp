// Inputs the script fuzz target found faults with (tests/data/fuzz): each now
// gets the parser's clean refusal, at once.

#include "script/script_fixture.h"
#include "support/file_text.h"

#include <wx/ffile.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

const fs::path script_fuzz_data = fs::path(KEL_TEST_DATA) / "fuzz";

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class script_findings : public script_fixture {};

// A folder name with a NUL character in it: the system reads such a name only
// up to the NUL, so it named the folder before it, and the listing took every
// entry of that folder for a folder again, down 32 levels (a hang with a few
// entries). The reproducers name the folder "data"; the test's own stands for it.
TEST_F(script_findings, a_folder_name_with_a_nul_character_names_no_folder) {
  const char *const cases[] = {"open_folder_with_nul.txt", "results_folder_with_nul.txt"};
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "a.dq") << "x";
  for (const char *file : cases) {
    SCOPED_TRACE(file);
    // As the Script page's editor loads a script file.
    wxString loaded;
    wxFFile f((script_fuzz_data / "script" / file).string(), "rb");
    ASSERT_TRUE(f.IsOpened() && f.ReadAll(&loaded));
    ASSERT_NE(loaded.Find(wxUniChar(0)), wxNOT_FOUND);
    loaded.Replace(" data", " " + wxString((dir / "data").string()), false);

    const auto start = std::chrono::steady_clock::now();
    parse(loaded);
    EXPECT_LT(seconds_since(start), 10.0); // over 100 s before the mend
    EXPECT_FALSE(script->success);
    EXPECT_TRUE(printed_line(">> ERROR: In line 1 of Script. Directory path doesn't exist." +
                             loaded.substr(loaded.find(' ') + 1, loaded.find('\n') - loaded.find(' ') - 1)))
        << printed;
    EXPECT_TRUE(script->file_list.empty());
    EXPECT_EQ(res->RES_SCRIPT_RESULTS_DIR->read(nullptr), "INITIAL_STATE");
  }
}

} // namespace
