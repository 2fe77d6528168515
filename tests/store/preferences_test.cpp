/*
 * Checks how resources with MASK_PREFERENCES share their values with the fixture's configuration
 * file: an entry already there wins over the construction default, an absent one is written back,
 * and a later write reaches the file at once. Entries are prepared before the resources are built,
 * because construction is what reads them. The last two tests turn to the value kept beside one
 * loaded from a data file, and to restore operations that queue their writes until
 * make_pending_writes_happen runs.
 */
#include "resources/dq_resource.h"
#include "support/store_fixture.h"

#include <wx/fileconf.h>

using preferences = store_fixture;

TEST_F(preferences, missing_entries_are_written_back_with_their_defaults) {
  auto *l = new long_res_t(42, L"RES_PL", MASK_PREFERENCES, 4096);
  auto *d = new double_res_t(0.5, L"RES_PD", MASK_PREFERENCES, 4096);
  auto *b = new bool_res_t(true, L"RES_PB", MASK_PREFERENCES, 4096);
  auto *s = new wxString_res_t("a b", L"RES_PS", MASK_PREFERENCES, 4096);
  EXPECT_EQ(l->value, 42);
  EXPECT_EQ(s->value, "a b");
  const wxString ini = ini_text();
  for (const char *line : {"RES_PL=42", "RES_PB=1", "RES_PS=a b"})
    EXPECT_TRUE(ini.Contains(line)) << ini;
  EXPECT_TRUE(ini.Contains("RES_PD=0.5")) << ini;
  EXPECT_EQ(d->value, 0.5);
  EXPECT_TRUE(b->value);
}

TEST_F(preferences, stored_values_win_and_changes_are_written_at_once) {
  file_config->Write("RES_PL", 7L);
  file_config->Write("RES_PS", "from ini");
  file_config->Flush();
  auto *l = new long_res_t(42, L"RES_PL", MASK_PREFERENCES, 4096);
  auto *s = new wxString_res_t("x", L"RES_PS", MASK_PREFERENCES | MASK_SETTINGS, 4096);
  EXPECT_EQ(l->value, 7);
  EXPECT_EQ(s->value, "from ini");
  EXPECT_EQ(s->default_value, "x"); // the default is the construction value
  l->write(8);
  // Read the file itself, not the object that wrote it.
  wxFileConfig other(wxEmptyString, wxEmptyString, ini_path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
  EXPECT_EQ(other.ReadLong("RES_PL", -1), 8);
  // A restart reads the new value.
  reopen_config();
  // The same keyword is built a second time, so the store is reset first. The 8 can then come only
  // from the reopened file, since the default is 42.
  base_res_t::reset_store();
  auto *again = new long_res_t(42, L"RES_PL", MASK_PREFERENCES, 4096);
  EXPECT_EQ(again->value, 8);
}

TEST_F(preferences, without_configuration_values_keep_their_defaults) {
  config = nullptr;
  auto *l = new long_res_t(42, L"RES_PL", MASK_PREFERENCES, 4096);
  l->write(3);
  EXPECT_EQ(l->value, 3);
  // The pointer is put back before the check: a write made while there was no configuration is not
  // caught up later.
  config = file_config;
  EXPECT_FALSE(file_config->HasEntry("RES_PL"));
}

TEST_F(preferences, loading_changes_only_the_value) {
  auto *r = new long_res_t(1, L"RES_14", MASK_DATA_BODY | MASK_PREFERENCES | MASK_SETTINGS, 1);
  r->write(2);
  EXPECT_EQ(r->kept_value, 2);
  EXPECT_EQ(r->needs_save, 1);
  EXPECT_EQ(file_config->ReadLong("RES_14", -1), 2);

  // While this flag is set a write replaces the value alone: value goes from 2 to 3, but the kept
  // value, the save count and the ini entry stay as they were.
  base_res_t::set_loading_file(true);
  r->write(3);
  base_res_t::set_loading_file(false);
  EXPECT_EQ(r->value, 3);
  EXPECT_EQ(r->kept_value, 2);
  EXPECT_EQ(r->needs_save, 1);
  EXPECT_EQ(file_config->ReadLong("RES_14", -1), 2);

  // Closing the data file brings the user's own value back.
  base_res_t::restore_kept_values();
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(r->value, 2);
}

TEST_F(preferences, restore_and_keep_operations_choose_their_resources) {
  auto *setting = new long_res_t(5, L"RES_SET", MASK_SETTINGS, 1);
  auto *plain = new long_res_t(5, L"RES_PLAIN", MASK_DATA_BODY, 1);
  auto *pref_body = new long_res_t(5, L"RES_PREF_BODY", MASK_DATA_BODY | MASK_PREFERENCES, 1);
  auto *flag = new flag_res_t(L"RES_FLAG", MASK_SETTINGS, 1);
  setting->write(6);
  plain->write(6);
  base_res_t::set_loading_file(true);
  pref_body->write(6); // a start-up write: not kept
  base_res_t::set_loading_file(false);
  EXPECT_EQ(pref_body->kept_value, 5);
  // The kept value gives way to the current one, 5 becoming 6.
  base_res_t::cancel_kept_values();
  EXPECT_EQ(pref_body->kept_value, 6);

  // Only setting is queued: plain lacks MASK_SETTINGS, and flag is passed over although it has
  // that mask.
  base_res_t::restore_default_values();
  EXPECT_TRUE(setting->queued);
  EXPECT_FALSE(plain->queued);
  EXPECT_FALSE(flag->queued);
  base_res_t::make_pending_writes_happen();
  EXPECT_EQ(setting->value, 5);
  EXPECT_EQ(plain->value, 6);

  // Already at its default: only the write mark.
  base_res_t::restore_default_values();
  EXPECT_TRUE(setting->written);
  EXPECT_FALSE(setting->queued);
}
