// The undo memory report.

#include "resources/dq_resource.h"
#include "resources/res_catalogue.h"
#include "resources/undo_snapshots.h"
#include "support/scripted_port.h"
#include "support/store_fixture.h"

#include <wx/regex.h>
#include <wx/tokenzr.h>

namespace {

// Sum of the numbers that stand before " bytes" on the lines above the total.
long long sum_of_byte_counts(const wxString &report) {
  // The closing character class accepts the three ways a count goes on: "bytes,", "bytes." and
  // "bytes in". Numbers of landmarks or points are not followed by "bytes" and so add nothing.
  wxRegEx bytes("([0-9]+) bytes[,. ]");
  long long sum = 0;
  // Drops the last line, which holds the total itself; otherwise the sum would include part of it.
  wxString rest = report.BeforeLast('\n');
  while (bytes.Matches(rest)) {
    size_t start, length;
    bytes.GetMatch(&start, &length, 0);
    long long n = 0;
    bytes.GetMatch(rest, 1).ToLongLong(&n);
    sum += n;
    // Continues after the whole match. The start offset is relative to the current rest, so it
    // must not be reused once rest is cut.
    rest = rest.Mid(start + length);
  }
  return sum;
}

} // namespace

using undo_report = catalogue_fixture;

// The cases sit on both sides of each new comma, 999 and 1000 for example, and the last one
// exceeds 32 bits.
TEST(undo_total, digits_are_grouped_by_thousands) {
  const std::pair<long long, const char *> cases[] = {
      {0, "\nTotal 0 bytes."},
      {999, "\nTotal 999 bytes."},
      {1000, "\nTotal 1,000 bytes."},
      {999999, "\nTotal 999,999 bytes."},
      {1234567, "\nTotal 1,234,567 bytes."},
      {1000000000, "\nTotal 1,000,000,000 bytes."},
      {12345678901, "\nTotal 12,345,678,901 bytes."},
  };
  for (const auto &[total, text] : cases)
    EXPECT_EQ(undo_total_text(total), text) << total;
}

TEST_F(undo_report, with_undo_off_every_copy_is_absent) {
  scripted_port port;
  {
    port_guard guard(&port);
    base_res_t::report_undo_stats();
  }
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.message_captions[0], "Undo and Redo memory");
  // The volume and reslice lines state their fixed numbers even without copies, whereas landmarks,
  // curves and contours show bytes alone and there is no OBJECT line.
  EXPECT_EQ(port.messages[0], "Undo/Redo is currently disabled.\n\n"
                              "Undo list: 0 bytes, 0 elements.\n"
                              "Redo list: 0 bytes, 0 elements.\n"
                              "\nAdditional copies of data:\n"
                              " VOLUME: 0 bytes in 10 volumes.\n"
                              " RESLICE: 0 bytes in 4 reslices.\n"
                              " LANDMARKS: 0 bytes.\n"
                              " CURVE: 0 bytes.\n"
                              " CONT: 0 bytes.\n"
                              "\nTotal 0 bytes.");
}

TEST_F(undo_report, counts_steps_and_copies_and_totals_the_bytes) {
  contour c;
  c.vertices = {{1, 1}, {2, 1}, {2, 2}};
  contour_set s;
  s.frame = 2;
  s.contours = {c, c};
  res->RES_OBJECT->value[3].sets = {s};
  // Together with object 3 this makes 3 sets. Each set holds 2 contours of 3 points, which gives
  // the 6 contours and 18 points expected below.
  res->RES_OBJECT->value[9].sets = {s, s};
  curve k;
  k.points.resize(5);
  res->RES_CURVE->value->assign(2, k);
  res->RES_LANDMARKS->value->resize(3);
  // The data above is assigned directly, without a write, so it has to be in place before undo is
  // enabled for the copies to contain it.
  base_res_t::enable_undo();
  res->RES_SURFACE_RESOLUTION->write(6);
  res->RES_THICKNESS_SMOOTH->write(2);
  // Two different resources were written, which makes two steps; undoing one leaves one element in
  // each list.
  base_res_t::undo();

  const wxString text = undo_report_text();
  EXPECT_TRUE(text.StartsWith("Undo/Redo is currently enabled.\n\n")) << text;
  EXPECT_TRUE(text.Contains(" elements.\nRedo list: ")) << text;
  EXPECT_TRUE(wxRegEx("Undo list: [0-9]+ bytes, 1 elements\\.\n").Matches(text)) << text;
  EXPECT_TRUE(wxRegEx("Redo list: [0-9]+ bytes, 1 elements\\.\n").Matches(text)) << text;
  EXPECT_TRUE(wxRegEx(" VOLUME: [1-9][0-9]* bytes in 10 volumes\\.\n RESLICE: [1-9][0-9]* bytes in 4 reslices\\.\n")
                  .Matches(text))
      << text;
  EXPECT_TRUE(wxRegEx(" LANDMARKS: [1-9][0-9]* bytes, 3 landmarks\\.\n").Matches(text)) << text;
  EXPECT_TRUE(wxRegEx(" CURVE: [1-9][0-9]* bytes, 2 curves, 10 points\\.\n").Matches(text)) << text;
  // Every object counts here, with or without contours, while the CONT line counts just the two
  // that have sets.
  EXPECT_TRUE(wxRegEx(" OBJECT: [1-9][0-9]* bytes in 200 objects\\.\n").Matches(text)) << text;
  EXPECT_TRUE(
      wxRegEx(" CONT: [1-9][0-9]* bytes, 2 objects\n \\(in 3 sets, 6 contours, 18 points\\)\\.\n").Matches(text))
      << text;
  // Ties the total to the lines above it: both lists and all copies must add up to the last line,
  // digit grouping included.
  EXPECT_TRUE(text.EndsWith(undo_total_text(sum_of_byte_counts(text)))) << text;
}

TEST_F(undo_report, objects_without_contours_report_the_empty_lists) {
  base_res_t::enable_undo();
  const wxString text = undo_report_text();
  // With no sets the line in parentheses is left out, so the blank line and the total follow at
  // once. The byte count is left open, as only the number of objects must be zero.
  EXPECT_TRUE(wxRegEx(" CONT: [0-9]+ bytes, 0 objects\\.\n\nTotal").Matches(text)) << text;
}
