// The safe save: a failure at any step leaves the old file as it was and no
// temporary behind; links are followed; permissions are those of the old file
// or of a new one.

#include "core/atomic_file.h"
#include "support/file_text.h"
#include "support/unprivileged.h"
#include "support/write_passes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The mask drops the file type bits and keeps the permission, set-id and sticky bits, so a regular
// file can be compared with a plain value such as 0640.
mode_t mode_of(const fs::path &p) { return stat_of(p).st_mode & 07777; }

class atomic_save : public ::testing::Test {
protected:
  void SetUp() override { dir = fresh_test_dir("kel_atomic"); }
  // The fault hook outlives a test, so it is cleared here even when a failed ASSERT returned
  // early. Owner rights come back before remove_all, since a folder without write permission would
  // not let its entries be deleted.
  void TearDown() override {
    atomic_file_fault = nullptr;
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }
  void put(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }
  // A temporary left behind shows up as one entry too many.
  size_t entries() { return entries_in(dir); }
  // Writes text through the helper; true when finish and commit both succeeded.
  static bool save(const fs::path &p, const std::string &text) {
    // Lives until the return, so its destructor has run before the caller looks at the folder.
    atomic_file f(chosen_pass(p.string(), file_writer::data_file), p.string());
    f.stream().Write(text.data(), text.size());
    return f.finish() && f.commit();
  }
  fs::path dir;
};

// Read by fail_one_step at each call; set it before installing the hook.
atomic_step failing;
bool fail_one_step(atomic_step step, const wxString &) { return step == failing; }

} // namespace

// Each step fails once with a short text and once with a long one, because the two reach the disk
// by different routes. The old file must survive, and where there was none, none may appear.
TEST_F(atomic_save, a_failure_at_any_step_keeps_the_old_file_and_leaves_no_temporary) {
  const std::string big(200000, 'n'); // more than the buffer: written straight through
  for (atomic_step step :
       {atomic_step::create, atomic_step::write, atomic_step::fsync, atomic_step::close, atomic_step::rename}) {
    for (const std::string &text : {std::string("new text\n"), big}) {
      SCOPED_TRACE(static_cast<int>(step));
      put(dir / "doc", "old text\n");
      failing = step;
      atomic_file_fault = fail_one_step;
      {
        // The inner scope makes the destructor run before the folder is counted, so its cleanup is
        // part of what is checked.
        atomic_file f(chosen_pass((dir / "doc").string(), file_writer::data_file), (dir / "doc").string());
        f.stream().Write(text.data(), text.size());
        // Which of the two calls fails depends on the step, so only their joint result is checked.
        EXPECT_FALSE(f.finish() && f.commit());
        EXPECT_EQ(f.error(), EIO);
      }
      atomic_file_fault = nullptr;
      EXPECT_EQ(slurp(dir / "doc"), "old text\n");
      // The one entry is doc itself.
      EXPECT_EQ(entries(), 1u);

      // With no old file, none appears.
      fs::remove(dir / "doc");
      atomic_file_fault = fail_one_step;
      EXPECT_FALSE(save(dir / "doc", text));
      atomic_file_fault = nullptr;
      EXPECT_EQ(entries(), 0u);
    }
  }
}

// The failure must be visible right after Write, before finish is called, so that a caller who
// checks only the stream learns of it. The later calls must go on failing and not forget the
// error.
TEST_F(atomic_save, a_write_failure_shows_on_the_stream_and_fails_finish) {
  atomic_file_fault = [](atomic_step step, const wxString &) { return step == atomic_step::write; };
  atomic_file f(chosen_pass((dir / "doc").string(), file_writer::data_file), (dir / "doc").string());
  const std::string big(100000, 'x');
  f.stream().Write(big.data(), big.size());
  EXPECT_FALSE(f.stream().IsOk());
  EXPECT_EQ(f.stream().LastWrite(), 0u);
  EXPECT_FALSE(f.ok());
  EXPECT_FALSE(f.finish());
  EXPECT_FALSE(f.commit());
}

TEST_F(atomic_save, replaces_the_old_file_keeping_its_permissions_and_owner_and_a_new_file_gets_the_umask) {
  put(dir / "doc", "old text\n");
  // Owner read and write plus group read make 0640, the mode expected after both saves below.
  fs::permissions(dir / "doc", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string big(300000, 'b');
  ASSERT_TRUE(save(dir / "doc", "new\n" + big));
  EXPECT_EQ(slurp(dir / "doc"), "new\n" + big);
  EXPECT_EQ(mode_of(dir / "doc"), 0640u);
  EXPECT_EQ(entries(), 1u);

  // Saved by root, a user's file stays the user's.
  if (::geteuid() == 0) {
    // Only root may give a file away, hence the check above. 65534 merely has to differ from
    // root's id 0, so that a replacement left with root's ownership would show.
    ASSERT_EQ(::chown((dir / "doc").c_str(), 65534, 65534), 0);
    ASSERT_TRUE(save(dir / "doc", "newer\n"));
    EXPECT_EQ(stat_of(dir / "doc").st_uid, 65534u);
    EXPECT_EQ(stat_of(dir / "doc").st_gid, 65534u);
    EXPECT_EQ(mode_of(dir / "doc"), 0640u);
  }

  // The umask belongs to the whole process. The result is stored and the mask restored before the
  // ASSERT, which could otherwise return with the mask still changed. The new file's mode follows
  // from 0666 & ~027 = 0640.
  const mode_t old_mask = ::umask(027);
  const bool saved = save(dir / "fresh", "");
  ::umask(old_mask);
  ASSERT_TRUE(saved);
  EXPECT_EQ(mode_of(dir / "fresh"), 0640u);
  EXPECT_EQ(slurp(dir / "fresh"), "");
}

TEST_F(atomic_save, through_a_link_replaces_the_target_and_keeps_the_link) {
  fs::create_directories(dir / "store");
  put(dir / "store" / "real", "old text\n");
  fs::create_symlink("store/real", dir / "link");   // relative to the link's folder
  fs::create_symlink(dir / "link", dir / "second"); // a link to a link
  // Two links must be followed here: second to link, then link to store/real. Replacing either
  // link by a regular file would fail the is_symlink checks.
  ASSERT_TRUE(save(dir / "second", "new text\n"));
  EXPECT_TRUE(fs::is_symlink(dir / "second"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(slurp(dir / "store" / "real"), "new text\n");
  // The entries are store, link and second. Both folders are counted, so a temporary left beside a
  // link or beside the target is noticed.
  EXPECT_EQ(entries(), 3u);
  EXPECT_EQ(entries_in(dir / "store"), 1u);

  // A link to no file yet makes its target.
  fs::create_symlink("store/later", dir / "dangling");
  ASSERT_TRUE(save(dir / "dangling", "made\n"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(slurp(dir / "store" / "later"), "made\n");

  // A link to itself has no target to resolve to. The error is already set after construction,
  // before anything is written.
  fs::create_symlink("loop", dir / "loop");
  atomic_file looped(chosen_pass((dir / "loop").string(), file_writer::data_file), (dir / "loop").string());
  EXPECT_EQ(looped.error(), ELOOP);
}

// Takes commit apart to reach the moment after the rename: finish, then keep_old while the old
// file is still in place, then rename_into_place, and only then put_back_old.
TEST_F(atomic_save, a_kept_old_file_can_be_put_back_after_the_rename) {
  put(dir / "doc", "old text\n");
  {
    atomic_file f(chosen_pass((dir / "doc").string(), file_writer::data_file), (dir / "doc").string());
    f.stream().Write("new\n", 4);
    ASSERT_TRUE(f.finish());
    ASSERT_TRUE(f.keep_old());
    ASSERT_TRUE(f.rename_into_place());
    EXPECT_EQ(slurp(dir / "doc"), "new\n");
    EXPECT_TRUE(f.put_back_old());
  }
  EXPECT_EQ(slurp(dir / "doc"), "old text\n");
  EXPECT_EQ(entries(), 1u);

  // Kept but not needed: only the new file remains.
  {
    atomic_file f(chosen_pass((dir / "doc").string(), file_writer::data_file), (dir / "doc").string());
    f.stream().Write("new\n", 4);
    // Here commit must also remove the kept copy, or the folder would hold two entries.
    ASSERT_TRUE(f.finish() && f.keep_old() && f.commit());
  }
  EXPECT_EQ(slurp(dir / "doc"), "new\n");
  EXPECT_EQ(entries(), 1u);

  // With no old file, putting back removes the new one.
  {
    atomic_file f(chosen_pass((dir / "fresh").string(), file_writer::data_file), (dir / "fresh").string());
    ASSERT_TRUE(f.finish());
    // False because there is nothing to keep, yet put_back_old still succeeds below by deleting
    // the new file.
    EXPECT_FALSE(f.keep_old());
    ASSERT_TRUE(f.rename_into_place());
    EXPECT_TRUE(f.put_back_old());
  }
  EXPECT_FALSE(fs::exists(dir / "fresh"));
}

// A file name may take up to 255 bytes: its temporary, and the name the old
// file is kept under, are shorter, so that every legal name can be saved,
// replaced and put back.
TEST_F(atomic_save, a_name_of_the_longest_length_saves_and_puts_back) {
  const std::string cyrillic = "\xd0\x96"; // two bytes in UTF-8
  std::string halves;
  for (int k = 0; k < 126; ++k)
    halves += cyrillic;
  // The lengths are 249, 255, 254 and 255 bytes. The leading n puts the two-byte letters at odd
  // offsets, while the last name has them at even ones, so shortening at a fixed byte count splits
  // a letter in one of the two.
  const std::string names[] = {std::string(249, 'n'), std::string(255, 'n'), "n" + halves + "n", halves + ".dq"};
  for (const std::string &name : names) {
    SCOPED_TRACE(name.size());
    ASSERT_LE(name.size(), 255u);
    const fs::path doc = dir / name;
    // Does the work of save(), but converts the name explicitly from UTF-8, as some names are not
    // ASCII.
    const auto save_as_text = [&](const std::string &text) {
      atomic_file f(chosen_pass(wxString::FromUTF8(doc.string()), file_writer::data_file),
                    wxString::FromUTF8(doc.string()));
      f.stream().Write(text.data(), text.size());
      return f.finish() && f.commit();
    };
    EXPECT_TRUE(save_as_text("first\n"));
    EXPECT_EQ(slurp(doc), "first\n");
    EXPECT_TRUE(save_as_text("second\n"));
    EXPECT_EQ(slurp(doc), "second\n");
    {
      atomic_file f(chosen_pass(wxString::FromUTF8(doc.string()), file_writer::data_file),
                    wxString::FromUTF8(doc.string()));
      f.stream().Write("third\n", 6);
      ASSERT_TRUE(f.finish());
      EXPECT_TRUE(f.keep_old());
      ASSERT_TRUE(f.rename_into_place());
      EXPECT_EQ(slurp(doc), "third\n");
      EXPECT_TRUE(f.put_back_old());
    }
    EXPECT_EQ(slurp(doc), "second\n");
    EXPECT_EQ(entries(), 1u);
    // The next name must start without an old file, and the count of one entry must hold for it
    // too.
    fs::remove(doc);
  }
}

// Even a finished file is only a temporary until commit; the destructor has to discard it.
TEST_F(atomic_save, dropped_without_commit_leaves_the_old_file) {
  put(dir / "doc", "old text\n");
  {
    atomic_file f(chosen_pass((dir / "doc").string(), file_writer::data_file), (dir / "doc").string());
    f.stream().Write("x", 1);
    EXPECT_TRUE(f.finish());
  }
  EXPECT_EQ(slurp(dir / "doc"), "old text\n");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(atomic_save, in_a_read_only_folder_fails_cleanly) {
  put(dir / "doc", "old text\n");
  // Others keep read and enter rights, so a child running as another user can still reach the
  // folder but not create a file in it.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read | fs::perms::others_exec);
  const fs::path doc = dir / "doc";
  // Root is not held back by permission bits, so the attempt is made without privileges. The child
  // hands back one bool and prints the error number itself.
  EXPECT_TRUE(in_unprivileged_child([&] {
    atomic_file f(chosen_pass(doc.string(), file_writer::data_file), doc.string());
    f.stream().Write("x", 1);
    // The refusal is already known before finish, because no temporary can be created in the
    // folder.
    const bool refused = !f.ok() && f.error() == EACCES && !f.finish() && !f.commit();
    if (!refused) std::fprintf(stderr, "error %d\n", f.error());
    return refused;
  }));
  EXPECT_EQ(slurp(doc), "old text\n");
  EXPECT_EQ(entries(), 1u);
}
