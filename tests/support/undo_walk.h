#pragma once
// Undo, Redo and Undo of an operation whose steps hold several groups, with
// each combination of those groups unticked in the Undo settings after the
// steps were made. A replay applies its whole step, and the step it records
// for the other way must be the whole inverse of what it applied: each replay
// gives back the document of its point in the history, and the document
// counts as saved exactly where it is its file.

#include "resources/res_catalogue.h"
#include "support/document_text.h"

#include <gtest/gtest.h>

#include <functional>

inline void record_undo_groups(long groups) {
  res->RES_UNDO_GROUPS->write(groups);
  base_res_t::enable_undo();
}

// The document is the one expected, or the lines that differ are named.
inline void expect_document(const std::string &expected, const char *after) {
  const std::string now = document_text();
  EXPECT_TRUE(now == expected) << "after the " << after << ":\n" << difference(expected, now);
}

inline bool document_unsaved() { return base_res_t::file_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY, nullptr); }

// Runs the operation once per combination of its groups unticked, before the
// Undo or between the Undo and the Redo; every run starts from the document
// the walk found (the last Undo brings it back) with every group of `all`
// ticked, and the operation's steps must hold all of `groups`. A run that
// fails stops the walk.
inline void walk_unticked_groups(const std::function<void()> &operation, long groups, long all) {
  for (long unticked = 0; unticked <= groups; ++unticked) {
    if ((unticked & groups) != unticked) continue;
    for (bool after_the_undo : {false, true}) {
      SCOPED_TRACE(wxString::Format("groups %ld unticked %s the undo", unticked, after_the_undo ? "after" : "before")
                       .utf8_string());
      record_undo_groups(all);
      const std::string before = document_text();
      const size_t steps = base_res_t::undo_list.size();
      operation();
      const std::string after = document_text();
      ASSERT_NE(after, before) << "the operation changed nothing";
      ASSERT_GT(base_res_t::undo_list.size(), steps);
      const size_t made = base_res_t::undo_list.size() - steps;
      uint64_t held = 0;
      for (size_t k = steps; k < base_res_t::undo_list.size(); ++k)
        held |= base_res_t::undo_list[k].groups;
      ASSERT_EQ(held & uint64_t(groups), uint64_t(groups)) << "steps of several groups";
      // As a save leaves them: the document is its file here.
      base_res_t::clear_needs_save(MASK_DATA_HEADER | MASK_DATA_BODY);

      auto replay = [made](bool redo) {
        for (size_t k = 0; k < made; ++k)
          ASSERT_TRUE(redo ? base_res_t::redo() : base_res_t::undo());
      };
      if (!after_the_undo) record_undo_groups(all & ~unticked);
      replay(false);
      expect_document(before, "undo");
      EXPECT_TRUE(document_unsaved()) << "undo";
      if (after_the_undo) record_undo_groups(all & ~unticked);
      replay(true);
      expect_document(after, "redo");
      EXPECT_FALSE(document_unsaved()) << "redo, back where it was saved";
      replay(false);
      expect_document(before, "undo again");
      EXPECT_TRUE(document_unsaved()) << "undo again";
      if (::testing::Test::HasFailure()) return;
    }
  }
  record_undo_groups(all);
}
