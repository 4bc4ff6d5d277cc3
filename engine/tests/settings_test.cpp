// The six settings the wizard keeps between runs, through the driver's
// serialize and an in-memory store.
#include <gtest/gtest.h>

#include <string>

#include "engine/converter.h"
#include "tk/settings_key.h"

namespace {

const char* const key_path = "Software\\Norvane\\Tarnwell";

TEST(settings, kept_from_one_run_of_the_wizard_to_the_next) {
  tk_memory_store store;
  {
    tarnwell_convertor first(program_kind::wizard, &store);
    // First start: nothing stored, every setting at its default, and the
    // key exists from then on.
    const conversion_settings s = first.settings();
    EXPECT_EQ(s.service, "");
    EXPECT_EQ(s.destination, "");
    EXPECT_FALSE(s.definitions_only);
    EXPECT_FALSE(s.blob_to_memo);
    EXPECT_EQ(s.encoding, "auto");
    EXPECT_TRUE(store.has_group(key_path));

    first.set_oracle_params("ORCL", "scott", "tiger");
    first.set_destination("/data/dbf");
    first.set_definitions_only(true);
    first.set_blob_to_memo(true);
    first.set_encoding_choice("1252");
    first.set_mode(3);
    first.set_tables({"EMP"});
  }  // saved here, at the end of the program

  auto& values = store.group(key_path);
  EXPECT_EQ(values.size(), 6u);
  EXPECT_EQ(values["encoding"].text, "1252");
  EXPECT_TRUE(values["blob2memo"].is_number);
  EXPECT_EQ(values["blob2memo"].number, 1u);
  EXPECT_EQ(values["tab_def"].number, 1u);
  EXPECT_EQ(values["dest"].text, "/data/dbf");
  EXPECT_EQ(values["oracleh"].text, "ORCL");
  EXPECT_EQ(values["oracleu"].text, "scott");
  // The password is kept as a secret, never among the plain values.
  EXPECT_EQ(values.count("oraclep"), 0u);
  EXPECT_EQ(store.secrets().size(), 1u);

  tarnwell_convertor second(program_kind::wizard, &store);
  const conversion_settings s = second.settings();
  EXPECT_EQ(s.service, "ORCL");
  EXPECT_EQ(s.user, "scott");
  EXPECT_EQ(s.password, "tiger");
  EXPECT_EQ(s.destination, "/data/dbf");
  EXPECT_TRUE(s.definitions_only);
  EXPECT_TRUE(s.blob_to_memo);
  EXPECT_EQ(s.encoding, "1252");
  // Not kept: they start from their defaults.
  EXPECT_EQ(s.mode, 0);
  EXPECT_TRUE(s.tables.empty());
}

TEST(settings, stored_values_load_by_the_exchange_rules) {
  tk_memory_store store;
  auto& values = store.group(key_path);
  values["tab_def"] = {true, 5, ""};
  values["dest"] = {false, 0, ""};
  values["oracleh"] = {false, 0, "PROD"};
  {
    tarnwell_convertor d(program_kind::wizard, &store);
    EXPECT_TRUE(d.definitions_only());
    EXPECT_EQ(d.destination(), "");
    EXPECT_EQ(d.service(), "PROD");
    // blob2memo, oracleu and the password are missing: loading reports it.
    EXPECT_FALSE(d.serialize(false));
  }
  // Saved back as exactly 1.
  EXPECT_EQ(values["tab_def"].number, 1u);
}

TEST(settings, a_store_that_cannot_be_opened_changes_nothing) {
  tk_memory_store store;
  store.group(key_path)["oracleh"] = {false, 0, "PROD"};
  store.set_refuse_open(true);
  tarnwell_convertor d(program_kind::wizard, &store);
  EXPECT_EQ(d.service(), "");
  d.set_destination("/x");
  EXPECT_FALSE(d.serialize(true));
  EXPECT_EQ(store.group(key_path).size(), 1u);
}

}  // namespace
