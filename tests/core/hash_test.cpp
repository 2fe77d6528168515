#include "core/hash.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

uint64_t h(const wchar_t *s) { return dq_hash(s, std::wcslen(s)); }

} // namespace

TEST(dq_hash, known_vectors) {
  struct row {
    const wchar_t *text;
    uint64_t hash;
  };
  const row rows[] = {
      {L"", 0xbd91e0a04a788badULL},
      {L"abc", 0x718a5c8b1bb225c7ULL},
      {L"RES_VERSION", 0x87ce1a94c0317fa3ULL},
      {L"xxxxxxxxxxxx", 0xb67d7f2d64cdb474ULL},
  };
  for (const row &r : rows)
    EXPECT_EQ(h(r.text), r.hash) << "text \"" << r.text << "\"";
}

TEST(dq_hash, only_length_characters_count_and_empty_is_not_read) {
  EXPECT_EQ(dq_hash(L"abcdef", 3), h(L"abc"));
  EXPECT_EQ(dq_hash(L"RES_VERSION_AND_MORE", 11), h(L"RES_VERSION"));
  EXPECT_EQ(dq_hash(nullptr, 0), 0xbd91e0a04a788badULL);
}

TEST(dq_hash, wide_characters_enter_with_their_full_code_point) {
  // U+1F600 is one character; replacing it by its low 16 bits must change the hash.
  const wchar_t full[] = {L'a', (wchar_t)0x1F600, L'b', 0};
  const wchar_t low[] = {L'a', (wchar_t)0xF600, L'b', 0};
  EXPECT_NE(h(full), h(low));
  // Longer than one block, with a remainder in every word.
  EXPECT_NE(h(L"RES_SURFACE_RESOLUTION"), h(L"RES_SURFACE_RESOLUTIoN"));
}
