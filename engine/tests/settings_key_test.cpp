// The exchange rules of tk_reg_key over an in-memory store.
#include <gtest/gtest.h>

#include <string>

#include "tk/exceptions.h"
#include "tk/settings_key.h"

namespace {

const char* const path = "Software\\Norvane\\Tarnwell";

tk_settings_store::value text(const std::string& t) {
  tk_settings_store::value v;
  v.text = t;
  return v;
}

tk_settings_store::value number(uint32_t n) {
  tk_settings_store::value v;
  v.is_number = true;
  v.number = n;
  return v;
}

TEST(tk_reg_key, flags_load_as_exactly_true_or_false_and_save_as_0_or_1) {
  struct {
    tk_settings_store::value stored;
    bool loads;      // whether loading succeeds
    bool flag_after; // flag starts true
  } cases[] = {
      {number(0), true, false},
      {number(1), true, true},
      {number(5), true, true},
      {number(0x80000000u), true, true},
      // A text is read through the 4-byte buffer: "1" and its zero fit and
      // make a non-zero number; "0" too (0x30), as the registry would.
      {text("1"), true, true},
      {text(""), true, false},
      // Five bytes do not fit: the read fails and the flag stays.
      {text("abcd"), false, true},
  };
  for (const auto& c : cases) {
    tk_memory_store store;
    store.group(path)["tab_def"] = c.stored;
    tk_reg_key key(&store, path);
    ASSERT_EQ(key.open_key(), tk_reg_key::ok);
    bool flag = true;
    EXPECT_EQ(key.exchange_bool("tab_def", flag, false), c.loads);
    EXPECT_EQ(flag, c.flag_after);

    ASSERT_TRUE(key.exchange_bool("tab_def", flag, true));
    const auto& saved = store.group(path)["tab_def"];
    EXPECT_TRUE(saved.is_number);
    EXPECT_EQ(saved.number, flag ? 1u : 0u);
  }
}

TEST(tk_reg_key, strings_load_up_to_the_first_zero_and_missing_ones_change_nothing) {
  struct {
    bool present;
    tk_settings_store::value stored;
    bool loads;
    std::string after;  // text starts as "old"
  } cases[] = {
      {false, {}, false, "old"},
      {true, text(""), true, ""},
      {true, text("/data/out"), true, "/data/out"},
      {true, text(std::string("ab\0cd", 5)), true, "ab"},
      // A number reads as its little-endian bytes, up to the first zero.
      {true, number(0x4241), true, "AB"},
      {true, number(0), true, ""},
  };
  for (const auto& c : cases) {
    tk_memory_store store;
    if (c.present) store.group(path)["dest"] = c.stored;
    tk_reg_key key(&store, path);
    ASSERT_EQ(key.open_key(), tk_reg_key::ok);
    std::string t = "old";
    EXPECT_EQ(key.exchange_string("dest", t, false), c.loads);
    EXPECT_EQ(t, c.after);
  }
}

TEST(tk_reg_key, text_queries_report_sizes_with_the_terminating_zero) {
  tk_memory_store store;
  store.group(path)["oracleh"] = text("ORCL");
  tk_reg_key key(&store, path);
  ASSERT_EQ(key.open_key(), tk_reg_key::ok);

  uint32_t size = 0;
  ASSERT_EQ(key.get_value("oracleh", nullptr, &size), tk_reg_key::ok);
  EXPECT_EQ(size, 5u);
  char small[4];
  size = sizeof small;
  EXPECT_EQ(key.get_value("oracleh", small, &size), tk_reg_key::more_data);
  char buf[8] = {};
  size = sizeof buf;
  ASSERT_EQ(key.get_value("oracleh", buf, &size), tk_reg_key::ok);
  EXPECT_STREQ(buf, "ORCL");
  EXPECT_EQ(key.get_value("missing", nullptr, &size), tk_reg_key::not_found);

  EXPECT_THROW(key.get_value("oracleh", buf, nullptr), tk_mail_assertion);
  EXPECT_THROW(key.set_value("oracleh", static_cast<const char*>(nullptr)), tk_mail_assertion);
}

TEST(tk_reg_key, nothing_is_exchanged_through_a_closed_or_refused_key) {
  tk_memory_store store;
  store.group(path)["tab_def"] = number(1);
  store.set_refuse_open(true);
  tk_reg_key key(&store, path);
  EXPECT_NE(key.open_key(), tk_reg_key::ok);
  bool flag = false;
  std::string t = "old";
  EXPECT_FALSE(key.exchange_bool("tab_def", flag, false));
  EXPECT_FALSE(key.exchange_string("dest", t, true));
  EXPECT_FALSE(flag);
  EXPECT_EQ(t, "old");
  EXPECT_THROW(key.set_value("tab_def", 1u), tk_mail_assertion);

  tk_reg_key no_store(nullptr, path);
  EXPECT_THROW(no_store.open_key(), tk_mail_assertion);
}

TEST(tk_reg_key, secrets_stay_out_of_the_plain_values) {
  tk_memory_store store;
  tk_reg_key key(&store, path);
  ASSERT_EQ(key.open_key(), tk_reg_key::ok);
  std::string pw = "tiger";
  ASSERT_TRUE(key.exchange_secret("oraclep", pw, true));
  EXPECT_EQ(store.group(path).count("oraclep"), 0u);
  pw.clear();
  ASSERT_TRUE(key.exchange_secret("oraclep", pw, false));
  EXPECT_EQ(pw, "tiger");

  // A store without a keyring keeps no password at all.
  struct plain_store : tk_memory_store {
    std::optional<std::string> read_secret(const std::string&) override { return std::nullopt; }
    bool write_secret(const std::string&, const std::string&) override { return false; }
  } plain;
  tk_reg_key plain_key(&plain, path);
  ASSERT_EQ(plain_key.open_key(), tk_reg_key::ok);
  EXPECT_FALSE(plain_key.exchange_secret("oraclep", pw, true));
  EXPECT_TRUE(plain.group(path).empty());
}

}  // namespace
