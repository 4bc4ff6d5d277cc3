// Safe names for DBF fields and tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "dbf/name_validators.h"
#include "tk/exceptions.h"

namespace {

udb_schema schema_of(std::initializer_list<const char*> names) {
  udb_schema s;
  for (const char* n : names) s.add(t_ftd(10, n, 8));
  return s;
}

// What create_table does with each field name in turn.
std::vector<std::string> field_names(std::initializer_list<const char*> names) {
  const udb_schema schema = schema_of(names);
  dbf_fn_validator v(schema);
  std::vector<std::string> out;
  for (const t_ftd* f : schema.fields()) {
    std::string name = f->name;
    if (!v.is_acceptable(name)) {
      name = v.get_safe_name(name);
      v.add_name(name);
    }
    out.push_back(name);
  }
  return out;
}

TEST(dbf_fn_validator, field_names_become_safe) {
  struct {
    std::initializer_list<const char*> in;
    std::vector<std::string> out;
  } cases[] = {
      {{"CUSTOMER_NUMBER", "CUSTOMER_NAME", "CUSTOMER_NOTE"},
       {"CUSTOMER_N", "CUSTOME000", "CUSTOME001"}},
      {{"2ND_ADDR", "ORDER DATE"}, {"A2ND_ADDR", "ORDER_DATE"}},
      {{"EXACTLY_10", "ID", "a-b_c"}, {"EXACTLY_10", "ID", "a-b_c"}},
      {{""}, {"A"}},
      {{"", "A"}, {"A000", "A"}},  // "A" is in use from the start
      {{"_X", "9X"}, {"_X", "A9X"}},
      {{"\xE9T\xC9"}, {"A_T_"}},  // bytes above 127 are not letters
      {{"DUP_", "dup?"}, {"DUP_", "dup_000"}},
      // An acceptable name is kept even when a generated name took it.
      {{"NAME X", "NAME_X"}, {"NAME_X000", "NAME_X"}},
  };
  for (const auto& c : cases) EXPECT_EQ(field_names(c.in), c.out) << c.out.front();
}

TEST(dbf_fn_validator, acceptable_names) {
  const dbf_fn_validator v(schema_of({}));
  struct {
    const char* name;
    bool ok;
  } cases[] = {
      {"A", true},        {"abc_DEF-9", true}, {"ABCDEFGHIJ", true}, {"ABCDEFGHIJK", false},
      {"", false},        {"9LIVES", false},   {"A B", false},       {"A.B", false},
      {"\xC4PFEL", false},
  };
  for (const auto& c : cases) EXPECT_EQ(v.is_acceptable(c.name), c.ok) << c.name;
}

TEST(dbf_tn_validator, table_names_are_fixed_but_never_cut) {
  dbf_tn_validator v({"ORDER LINES", "customers"}, {"Order_Lines"});
  EXPECT_TRUE(v.is_acceptable("A_VERY_LONG_TABLE_NAME_THAT_KEEPS_ITS_LENGTH"));
  EXPECT_TRUE(v.is_acceptable("2024_SALES"));
  EXPECT_FALSE(v.is_acceptable("ORDER LINES"));
  // ORDER_LINES is an existing table file (ignoring case): suffixes follow.
  EXPECT_EQ(v.get_safe_name("ORDER LINES"), "ORDER_LINES000");
  v.add_name("ORDER_LINES000");
  EXPECT_EQ(v.get_safe_name("ORDER:LINES"), "ORDER_LINES001");
  EXPECT_EQ(v.get_safe_name("MY TABLE WITH A RATHER LONG NAME"), "MY_TABLE_WITH_A_RATHER_LONG_NAME");
  EXPECT_TRUE(v.is_duplicated("CUSTOMERS"));
  v.add_recorded_name("ORDER_LINES000");
  EXPECT_EQ(v.recorded_names(), std::vector<std::string>{"ORDER_LINES000"});
}

TEST(dbf_validator, all_suffixes_taken_is_an_internal_error) {
  std::vector<std::string> used = {"T_T"};
  for (int i = 0; i < 1000; ++i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", i);
    used.push_back(std::string("T_T") + buf);
  }
  const dbf_tn_validator v(used, {});
  try {
    v.get_safe_name("T T");
    FAIL() << "expected the internal error";
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), "Internal error: \ncode=" + tk_mail_assertion::location_code("dbf_vali", 53));
  }
}

// A thousand columns whose names share their first seven characters: every
// one needs a numbered name, and finding each must not cost a search of
// all those taken before it (that took seconds).
TEST(dbf_fn_validator, a_thousand_names_sharing_a_prefix_are_quick) {
  std::vector<std::string> long_names;
  udb_schema schema;
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "COLUMNS%04d", i);  // 11 characters: too long
    schema.add(t_ftd(10, name, 8));
  }
  const auto start = std::chrono::steady_clock::now();
  dbf_fn_validator v(schema);
  std::vector<std::string> names;
  for (const t_ftd* f : schema.fields()) {
    std::string name = v.get_safe_name(f->name);
    v.add_name(name);
    names.push_back(std::move(name));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 0.2);
  // COLUMNS0000 is cut to COLUMNS000; every later one takes the next free
  // number of the stem COLUMNS.
  for (int i = 0; i < 1000; ++i) {
    char want[16];
    std::snprintf(want, sizeof want, "COLUMNS%03d", i);
    ASSERT_EQ(names[static_cast<std::size_t>(i)], want);
  }
  // All 1000 numbers are taken now.
  EXPECT_THROW(v.get_safe_name("COLUMNS0000"), tk_mail_assertion);
}

TEST(dbf_validator, a_safe_name_not_taken_by_the_caller_is_offered_again) {
  dbf_fn_validator v(schema_of({"ABCDEFGHIJ"}));
  EXPECT_EQ(v.get_safe_name("ABCDEFGHIJ"), "ABCDEFG000");
  EXPECT_EQ(v.get_safe_name("ABCDEFGHIJK"), "ABCDEFG000");
  v.add_name("ABCDEFG000");
  v.add_name("abcdefg001");  // taken ignoring case
  EXPECT_EQ(v.get_safe_name("ABCDEFGHIJ"), "ABCDEFG002");
}

// A table's file name depends on the source's table names only, not on
// their order, the folder or the tables a run lists.
TEST(dbf_table_names, each_table_gets_the_same_name_from_any_order) {
  struct {
    std::vector<std::string> source;
    std::vector<std::string> others;
    std::map<std::string, std::string> names;
  } cases[] = {
      {{"ORDER ITEMS"}, {}, {{"ORDER ITEMS", "ORDER_ITEMS"}}},
      // An acceptable name keeps itself; the generated one steps aside.
      {{"ORDER ITEMS", "ORDER_ITEMS"}, {}, {{"ORDER ITEMS", "ORDER_ITEMS000"}, {"ORDER_ITEMS", "ORDER_ITEMS"}}},
      // Names that differ only in case would be one file where case does
      // not count: the first in byte order keeps its name.
      {{"emp", "EMP", "Emp"}, {}, {{"EMP", "EMP"}, {"Emp", "Emp000"}, {"emp", "emp001"}}},
      {{"A B", "A:B", "A_B000"}, {}, {{"A B", "A_B"}, {"A:B", "A_B001"}, {"A_B000", "A_B000"}}},
      // A listed name the source lacks never moves a source table's name.
      {{"ORDER ITEMS"}, {"ORDER_ITEMS", "ORDER ITEMS"}, {{"ORDER ITEMS", "ORDER_ITEMS"}, {"ORDER_ITEMS", "ORDER_ITEMS000"}}},
      // Windows' device names are no file names anywhere; a longer name
      // that starts like one is.
      {{"CON", "nul", "COM1", "LPT9", "CONSOLE", "COM10"},
       {},
       {{"CON", "CON000"}, {"nul", "nul000"}, {"COM1", "COM1000"}, {"LPT9", "LPT9000"}, {"CONSOLE", "CONSOLE"},
        {"COM10", "COM10"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> order = c.source;
    std::sort(order.begin(), order.end());
    do {
      SCOPED_TRACE(testing::PrintToString(order));
      const dbf_table_names names(order, c.others);
      for (const auto& [table, file] : c.names) EXPECT_EQ(names.of(table), file) << table;
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

}  // namespace
