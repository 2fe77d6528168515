// The preferences' ini file is saved like every other file: a failed write,
// whether asked for or made as the configuration is deleted, leaves the old file.

#include "core/atomic_file.h"
#include "resources/ini_config.h"
#include "support/file_text.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Returning true makes the step fail, so this breaks the save at the point where the new file
// would take the old one's place.
bool fail_rename(atomic_step step, const wxString &) { return step == atomic_step::rename; }

// Gives each test a new directory holding an ini file with a single key. The fault hook is a
// global that a test may leave set, so TearDown clears it before the next test can save anything.
class ini_file : public ::testing::Test {
protected:
  void SetUp() override {
    dir = fresh_test_dir("kel_ini");
    // The unnamed stream closes at the end of this statement, so the text is on disk before a
    // config opens the file.
    std::ofstream(dir / "kelmorant.ini", std::ios::binary) << "[Group]\nold=1\n";
  }
  void TearDown() override {
    atomic_file_fault = nullptr;
    fs::remove_all(dir);
  }
  std::unique_ptr<ini_config> open(const fs::path &p) {
    return std::make_unique<ini_config>(p.string(), wxCONFIG_USE_LOCAL_FILE);
  }
  fs::path dir;
};

} // namespace

TEST_F(ini_file, flush_replaces_the_file_only_when_its_text_changed) {
  auto config = open(dir / "kelmorant.ini");
  // A save puts a new file in place of the old, which changes the inode number; comparing inodes
  // therefore tells whether a write took place, even when the text is equal.
  const ino_t before = stat_of(dir / "kelmorant.ini").st_ino;
  EXPECT_TRUE(config->Flush());
  EXPECT_EQ(stat_of(dir / "kelmorant.ini").st_ino, before);

  config->Write("/Group/new", 2L);
  EXPECT_TRUE(config->Flush());
  EXPECT_EQ(slurp(dir / "kelmorant.ini"), "[Group]\nold=1\nnew=2\n");
  EXPECT_NE(stat_of(dir / "kelmorant.ini").st_ino, before);
  // One entry means that no temporary file was left beside the ini.
  EXPECT_EQ(entries_in(dir), 1u);
}

TEST_F(ini_file, a_failed_write_keeps_the_old_file_whether_flushed_or_deleted) {
  log_capture log;
  atomic_file_fault = fail_rename;
  auto config = open(dir / "kelmorant.ini");
  config->Write("/Group/new", 2L);
  EXPECT_FALSE(config->Flush());
  EXPECT_TRUE(log.has(wxLOG_Error, "Failed to update user configuration file " + (dir / "kelmorant.ini").string() +
                                       ": Input/output error.\n"))
      << log.dump();
  EXPECT_EQ(slurp(dir / "kelmorant.ini"), "[Group]\nold=1\n");

  config->Write("/Group/later", 3L);
  // Deleting the config saves what is pending but has no result to return, so only the file's text
  // can show that the failed save did no harm.
  config.reset(); // written as it goes
  EXPECT_EQ(slurp(dir / "kelmorant.ini"), "[Group]\nold=1\n");
  EXPECT_EQ(entries_in(dir), 1u);

  atomic_file_fault = nullptr;
  // The new config starts from the old file, which is why neither the key "new" nor the first
  // "later" of the failed saves is in the final text.
  config = open(dir / "kelmorant.ini");
  config->Write("/Group/later", 3L);
  config.reset();
  EXPECT_EQ(slurp(dir / "kelmorant.ini"), "[Group]\nold=1\nlater=3\n");
}

TEST_F(ini_file, a_linked_ini_stays_a_link) {
  fs::create_directories(dir / "real");
  fs::rename(dir / "kelmorant.ini", dir / "real" / "kelmorant.ini");
  // A relative link target is resolved from the link's own directory, so it points at dir/real
  // whatever the working directory is.
  fs::create_symlink("real/kelmorant.ini", dir / "kelmorant.ini");
  auto config = open(dir / "kelmorant.ini");
  config->Write("/Group/new", 2L);
  EXPECT_TRUE(config->Flush());
  // Renaming a new file onto the link itself would turn it into a plain file, so the save has to
  // replace the target instead.
  EXPECT_TRUE(fs::is_symlink(dir / "kelmorant.ini"));
  EXPECT_EQ(slurp(dir / "real" / "kelmorant.ini"), "[Group]\nold=1\nnew=2\n");
}

TEST_F(ini_file, held_flushes_write_the_file_once_when_released) {
  auto config = open(dir / "kelmorant.ini");
  const ino_t before = stat_of(dir / "kelmorant.ini").st_ino;
  // While held, Flush still returns true but leaves the file alone; the changes gather in memory.
  config->hold_flushes(true);
  for (long k = 0; k < 5; ++k) {
    config->Write(wxString::Format("/Group/k%ld", k), k);
    EXPECT_TRUE(config->Flush());
  }
  EXPECT_EQ(stat_of(dir / "kelmorant.ini").st_ino, before);
  EXPECT_EQ(slurp(dir / "kelmorant.ini"), "[Group]\nold=1\n");
  // Releasing the hold does the write itself, with no further Flush call.
  config->hold_flushes(false);
  EXPECT_EQ(slurp(dir / "kelmorant.ini"), "[Group]\nold=1\nk0=0\nk1=1\nk2=2\nk3=3\nk4=4\n");
  const ino_t after = stat_of(dir / "kelmorant.ini").st_ino;
  // Nothing changed since: no further write.
  EXPECT_TRUE(config->Flush());
  EXPECT_EQ(stat_of(dir / "kelmorant.ini").st_ino, after);
}
