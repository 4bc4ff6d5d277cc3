// The destination folder: tables found ignoring case, created, opened,
// merged into and deleted with their companion files.
#include <gtest/gtest.h>

#include "dbf/file_lookup.h"
#include "dbf/folder_database.h"
#include "dbf/table_file.h"
#include "dbf/tests/test_support.h"

// Some cases put files whose names differ only in case side by side, which
// a Windows folder cannot hold.
#ifdef _WIN32
#define SKIP_WITHOUT_CASE_VARIANTS() GTEST_SKIP() << "a Windows folder cannot hold names that differ only in case"
#else
#define SKIP_WITHOUT_CASE_VARIANTS() (void)0
#endif

namespace {

std::string assertion_text(const char* source, int line) {
  return "Internal error: \ncode=" + tk_mail_assertion::location_code(source, line);
}

udb_schema two_columns(bool with_memo) {
  udb_schema s;
  s.add(t_ftd(0, "ID", 3));
  s.add(with_memo ? t_ftd(0, "NOTES", 8) : t_ftd(5, "CODE", 8));
  return s;
}

void append(udb_table& t, int id, const char* text) {
  udb_record r;
  r.add("ID", 0, ole_variant(id));
  r.add("X", 0, ole_variant(text));
  t.append_record(r);
}

TEST(dbf_database, lists_tables_ignoring_extension_case) {
  SKIP_WITHOUT_CASE_VARIANTS();
  temp_dir dir;
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    db.create_table("a", two_columns(false), udb_indexes());
    db.create_table("B", two_columns(true), udb_indexes());
  }
  ASSERT_EQ(std::rename(dir.file("B.dbf").c_str(), dir.file("B.DBF").c_str()), 0);
  ASSERT_EQ(std::rename(dir.file("B.dbt").c_str(), dir.file("B.DBT").c_str()), 0);
  write_file(dir.file("c.txt"), "not a table");
  ASSERT_EQ(make_folder(dir.file("folder.dbf"), 0700), 0);

  dbf_database db(dir.path(), dbf_database::flag_merge);
  EXPECT_EQ(db.table_names(), (std::vector<std::string>{"a", "B"}));
  EXPECT_TRUE(db.is_table_exist("b"));
  EXPECT_TRUE(db.is_table_exist("A"));
  EXPECT_FALSE(db.is_table_exist("c"));
  EXPECT_EQ(db.get_full_table_name("b"), dir.file("B.DBF"));
  EXPECT_EQ(db.get_full_table_name("new"), dir.file("new.dbf"));
  EXPECT_EQ(db.get_full_table_name("new.DBF"), dir.file("new.DBF"));

  // B.DBF opens with its upper-case memo file.
  auto b = db.get_table("b", dbf_recordset::open_read);
  EXPECT_TRUE(static_cast<dbf_recordset&>(*b).has_memo_file());
}

TEST(dbf_database, delete_removes_the_table_and_its_companions) {
  temp_dir dir;
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    db.create_table("a", two_columns(true), udb_indexes());
    db.create_table("keep", two_columns(true), udb_indexes());
  }
  for (const char* f : {"a.FPT", "a.smt", "A.dct", "a.txt"}) write_file(dir.file(f), "x");
  {
    dbf_database db(dir.path(), dbf_database::flag_merge);
    EXPECT_TRUE(db.delete_tab("A"));
    EXPECT_EQ(db.table_names(), std::vector<std::string>{"keep"});
    for (const char* gone : {"a.dbf", "a.dbt", "a.FPT", "a.smt", "A.dct"})
      EXPECT_FALSE(file_exists(dir.file(gone))) << gone;
    EXPECT_TRUE(file_exists(dir.file("a.txt")));
    EXPECT_TRUE(file_exists(dir.file("keep.dbt")));

    // Created again in a merge database: a new, empty table.
    auto t = db.create_table("a", two_columns(false), udb_indexes());
    EXPECT_EQ(t->record_count(), 0u);
    EXPECT_FALSE(file_exists(dir.file("a.dbt")));
    EXPECT_EQ(static_cast<uint8_t>(read_file(dir.file("a.dbf"))[0]), 0x03);

    db.delete_all_tables();
  }
  EXPECT_FALSE(file_exists(dir.file("keep.dbf")));
  EXPECT_FALSE(file_exists(dir.file("keep.dbt")));
  // The table created during that run was not listed, so it stays.
  dbf_database db(dir.path(), dbf_database::flag_create);
  EXPECT_EQ(db.table_names(), std::vector<std::string>{"a"});
}

TEST(dbf_database, merge_appends_to_the_existing_table_as_it_is) {
  temp_dir dir;
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    auto t = db.create_table("orders", two_columns(true), udb_indexes());
    for (int i = 0; i < 10; ++i) append(*t, i, i % 3 ? "" : "old memo");
  }
  dbf_database db(dir.path(), dbf_database::flag_merge);
  {
    // Another schema is handed in; the table keeps its own layout.
    udb_schema other;
    other.add(t_ftd(0, "X", 5));
    auto t = db.create_table("ORDERS", other, udb_indexes());
    ASSERT_EQ(t->schema().size(), 2u);
    EXPECT_EQ(t->schema()[1].name, "NOTES");
    EXPECT_EQ(t->record_count(), 10u);
    for (int i = 10; i < 15; ++i) append(*t, i, "new memo");
  }
  auto t = db.get_table("orders", dbf_recordset::open_read);
  ASSERT_EQ(t->record_count(), 15u);
  std::vector<std::string> seen;
  for (t->first(); t->fetch_row(); t->next()) {
    udb_record* r = t->get_item();
    seen.push_back((*r)[0].to_string() + ":" + (*r)[1].to_string());
  }
  EXPECT_EQ(seen.front(), "0:old memo");
  EXPECT_EQ(seen[1], "1:");
  EXPECT_EQ(seen[9], "9:old memo");
  EXPECT_EQ(seen[10], "10:new memo");
  EXPECT_EQ(seen.back(), "14:new memo");
}

TEST(dbf_database, field_names_are_made_safe) {
  temp_dir dir;
  udb_schema s;
  for (const char* n : {"CUSTOMER_NUMBER", "CUSTOMER_NAME", "ORDER DATE", "2ND", "OK"})
    s.add(t_ftd(4, n, 8));
  dbf_database db(dir.path(), dbf_database::flag_create);
  auto t = db.create_table("names", s, udb_indexes());
  std::vector<std::string> names;
  for (const t_ftd* f : t->schema().fields()) names.push_back(f->name);
  EXPECT_EQ(names, (std::vector<std::string>{"CUSTOMER_N", "CUSTOME000", "ORDER_DATE", "A2ND", "OK"}));
  // The name bytes are zero-terminated and padded.
  EXPECT_EQ(read_file(dir.file("names.dbf")).substr(32, 11), std::string("CUSTOMER_N") + '\0');
}

// Field names keep the letters the table's encoding holds, in its bytes, cut
// to 10 bytes between characters, unique ignoring case; what it lacks is
// replaced as in an ASCII name. Read back, the names are UTF-8 again.
TEST(dbf_database, field_names_keep_the_letters_of_the_encoding) {
  struct name_case {
    int code_page;  // 0: UTF-8
    std::vector<std::string> columns;
    std::vector<std::string> header;     // the descriptors' name bytes
    std::vector<std::string> read_back;  // the names the table reads back
  };
  const std::vector<name_case> cases = {
      {1252, {"Straße", "STRASSE"}, {"Stra\xDF" "e", "STRASSE"}, {"Straße", "STRASSE"}},
      {1252, {"Ωμέγα"}, {"A_________"}, {"A_________"}},
      {1253, {"Ωμέγα", "ΩΜΈΓΑ"}, {"\xD9\xEC\xDD\xE3\xE1", "\xD9\xCC\xB8\xC3\xC1" "000"},
       {"Ωμέγα", "ΩΜΈΓΑ000"}},
      {1252, {"Überschrift_1"}, {"\xDC" "berschrif"}, {"Überschrif"}},
      {1252, {"Äpfel", "äpfel"}, {"\xC4" "pfel", "\xE4" "pfel000"}, {"Äpfel", "äpfel000"}},
      {932, {"日本語の名前です"}, {"\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x96\xBC"}, {"日本語の名"}},
      {0, {"Straße", "Ωμέγα_Ωμέγα"}, {"Straße", "Ωμέγα"}, {"Straße", "Ωμέγα"}},
      {0, {"日本語の名前"}, {"日本語"}, {"日本語"}},
      // Bytes that are no UTF-8 character are replaced one by one.
      {0, {"\xC9T\xC9"}, {"A_T_"}, {"A_T_"}},
      {1252, {"\xC9T\xC9"}, {"A_T_"}, {"A_T_"}},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.columns.front() + " in " + std::to_string(c.code_page));
    temp_dir dir;
    udb_schema s;
    for (const std::string& n : c.columns) s.add(t_ftd(4, n, 8));
    dbf_database db(dir.path(), dbf_database::flag_create);
    db.set_encoding(c.code_page == 0 ? dbf_encoding::utf8() : *dbf_encoding::from_code_page(c.code_page));
    std::vector<std::string> names;
    {
      auto t = db.create_table("names", s, udb_indexes());
      for (const t_ftd* f : t->schema().fields()) names.push_back(f->name);
    }
    const std::string file = read_file(dir.file("names.dbf"));
    for (std::size_t i = 0; i < c.header.size(); ++i) {
      std::string expected = c.header[i];
      expected.resize(11, '\0');
      EXPECT_EQ(file.substr(32 * (i + 1), 11), expected) << "field " << i;
    }
    EXPECT_EQ(names, c.read_back);
  }
}

TEST(dbf_database, misuse_is_an_internal_error) {
  temp_dir dir;
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    db.create_table("t", two_columns(false), udb_indexes());
  }
  auto expect_assertion = [](const std::function<void()>& f, const char* source, int line) {
    try {
      f();
      ADD_FAILURE() << source << " " << line << ": no error";
    } catch (const tk_mail_assertion& e) {
      EXPECT_EQ(e.message(), assertion_text(source, line));
    }
  };
  expect_assertion([&] { dbf_database db(dir.file("missing"), dbf_database::flag_create); }, "dbf_db", 22);
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    expect_assertion([&] { dbf_database second(dir.path(), dbf_database::flag_create); }, "tk_singl", 35);
    expect_assertion([&] { db.create_table("t", two_columns(false), udb_indexes()); }, "dbf_db", 52);
    expect_assertion([&] { db.get_table("none", dbf_recordset::open_append); }, "dbf_db", 150);
    expect_assertion([&] { db.delete_tab("none"); }, "dbf_db", 124);
    EXPECT_THROW(db.create_table("../escape", two_columns(false), udb_indexes()), tk_mail_assertion);
  }
  dbf_database ro(dir.path(), dbf_database::flag_read_only | dbf_database::flag_merge);
  expect_assertion([&] { ro.create_table("u", two_columns(false), udb_indexes()); }, "dbf_db", 46);
}

TEST(dbf_database, a_record_too_long_for_the_header_is_refused) {
  temp_dir dir;
  udb_schema s;
  for (int i = 0; i < 300; ++i) s.add(t_ftd(254, "F" + std::to_string(i), 8));
  dbf_database db(dir.path(), dbf_database::flag_create);
  try {
    db.create_table("wide", s, udb_indexes());
    FAIL() << "no error";
  } catch (const dbf_exception& e) {
    EXPECT_EQ(e.message(), "Record is too long for a DBF file");
  }
  EXPECT_FALSE(file_exists(dir.file("wide.dbf")));
}

// The memo text of each record, read through our reader.
std::vector<std::string> memo_texts(dbf_database& db, const std::string& table) {
  auto t = db.get_table(table, dbf_recordset::open_read);
  std::vector<std::string> seen;
  for (t->first(); t->fetch_row(); t->next()) seen.push_back((*t->get_item())[1].to_string());
  return seen;
}

// A case-sensitive file system may hold tables that differ only in case:
// each name denotes its own file, with its own memo file.
TEST(dbf_database, tables_that_differ_only_in_case_keep_their_own_files) {
  SKIP_WITHOUT_CASE_VARIANTS();
  temp_dir dir;
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    append(*db.create_new_table("EMP", two_columns(true)), 1, "upper");
    append(*db.create_new_table("emp", two_columns(true)), 2, "lower");
  }
  dbf_database db(dir.path(), dbf_database::flag_merge);
  EXPECT_EQ(db.get_full_table_name("EMP"), dir.file("EMP.dbf"));
  EXPECT_EQ(db.get_full_table_name("emp"), dir.file("emp.dbf"));
  EXPECT_EQ(memo_texts(db, "EMP"), std::vector<std::string>{"upper"});
  EXPECT_EQ(memo_texts(db, "emp"), std::vector<std::string>{"lower"});

  // Deleting EMP takes EMP's memo file, not emp's; a new EMP is a new,
  // empty table, not emp opened in its place.
  const std::string lower_table = read_file(dir.file("emp.dbf"));
  const std::string lower_memo = read_file(dir.file("emp.dbt"));
  db.delete_tab("EMP");
  EXPECT_EQ(db.table_names(), std::vector<std::string>{"emp"});
  EXPECT_FALSE(file_exists(dir.file("EMP.dbf")));
  EXPECT_FALSE(file_exists(dir.file("EMP.dbt")));
  EXPECT_EQ(read_file(dir.file("emp.dbf")), lower_table);
  EXPECT_EQ(read_file(dir.file("emp.dbt")), lower_memo);
  EXPECT_EQ(db.create_new_table("EMP", two_columns(true))->record_count(), 0u);
  EXPECT_EQ(read_file(dir.file("emp.dbf")), lower_table);
  EXPECT_EQ(memo_texts(db, "emp"), std::vector<std::string>{"lower"});
}

TEST(dbf_database, a_table_file_in_two_extension_cases_is_two_tables) {
  SKIP_WITHOUT_CASE_VARIANTS();
  temp_dir dir;
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    append(*db.create_new_table("DEPT", two_columns(true)), 1, "stale");
  }
  ASSERT_EQ(std::rename(dir.file("DEPT.dbf").c_str(), dir.file("DEPT.DBF").c_str()), 0);
  ASSERT_EQ(std::rename(dir.file("DEPT.dbt").c_str(), dir.file("DEPT.DBT").c_str()), 0);
  {
    dbf_database db(dir.path(), dbf_database::flag_create);
    append(*db.create_new_table("DEPT", two_columns(true)), 2, "current");
  }
  const std::string stale = read_file(dir.file("DEPT.DBF"));
  const std::string stale_memo = read_file(dir.file("DEPT.DBT"));
  {
    // Overwriting DEPT: DEPT.dbf goes and comes back new; DEPT.DBF is never
    // opened in its place.
    dbf_database db(dir.path(), dbf_database::flag_merge);
    EXPECT_EQ(db.get_full_table_name("DEPT"), dir.file("DEPT.dbf"));
    EXPECT_EQ(memo_texts(db, "DEPT"), std::vector<std::string>{"current"});
    db.delete_tab("DEPT");
    EXPECT_TRUE(db.is_table_exist("DEPT"));  // DEPT.DBF still answers to the name
    auto fresh = db.create_new_table("DEPT", two_columns(true));
    EXPECT_EQ(fresh->record_count(), 0u);
    append(*fresh, 3, "new");
  }
  EXPECT_EQ(read_file(dir.file("DEPT.DBF")), stale);
  EXPECT_EQ(read_file(dir.file("DEPT.DBT")), stale_memo);
  {
    dbf_database db(dir.path(), dbf_database::flag_merge);
    EXPECT_EQ(memo_texts(db, "DEPT"), std::vector<std::string>{"new"});
    // Emptying the folder takes both tables, each with its memo file.
    db.delete_all_tables();
  }
  for (const char* gone : {"DEPT.dbf", "DEPT.dbt", "DEPT.DBF", "DEPT.DBT"})
    EXPECT_FALSE(file_exists(dir.file(gone))) << gone;
}

// Which memo file belongs to which table file when several spell the same
// name in other cases.
TEST(dbf_database, a_memo_file_belongs_to_the_table_file_that_spells_it_closest) {
  SKIP_WITHOUT_CASE_VARIANTS();
  struct {
    std::vector<const char*> files;
    const char* table;
    const char* memo;  // "" for none
  } cases[] = {
      {{"Orders.DBF", "ORDERS.DBT"}, "Orders.DBF", "ORDERS.DBT"},
      {{"EMP.dbf", "EMP.dbt", "emp.dbf", "emp.dbt"}, "EMP.dbf", "EMP.dbt"},
      {{"EMP.dbf", "EMP.dbt", "emp.dbf", "emp.dbt"}, "emp.dbf", "emp.dbt"},
      {{"EMP.dbf", "emp.dbf", "emp.dbt"}, "EMP.dbf", ""},
      {{"EMP.dbf", "emp.dbt"}, "EMP.dbf", "emp.dbt"},
      {{"DEPT.dbf", "DEPT.DBF", "DEPT.dbt", "DEPT.DBT"}, "DEPT.DBF", "DEPT.DBT"},
      {{"DEPT.dbf", "DEPT.DBF", "DEPT.DBT"}, "DEPT.dbf", ""},
  };
  for (const auto& c : cases) {
    temp_dir dir;
    for (const char* f : c.files) write_file(dir.file(f), f);
    const std::string memo = dbf_sibling_file(dir.file(c.table), "dbt");
    SCOPED_TRACE(std::string(c.table) + " among " + std::to_string(c.files.size()) + " files");
    if (*c.memo == '\0')
      EXPECT_FALSE(file_exists(memo)) << memo;
    else
      EXPECT_EQ(memo, dir.file(c.memo));
  }
}

// A new table never takes the place of a file: one that was there, or one
// that appeared after the folder was listed.
TEST(dbf_database, a_new_table_never_replaces_a_file) {
  temp_dir dir;
  write_file(dir.file("OLD.dbf"), "someone else's");
  dbf_database db(dir.path(), dbf_database::flag_merge);
  write_file(dir.file("LATE.dbf"), "appeared");
  write_file(dir.file("LATE.dbt"), "its memo");
  for (const char* name : {"OLD", "LATE"}) {
    SCOPED_TRACE(name);
    try {
      db.create_new_table(name, two_columns(false));
      ADD_FAILURE() << "no error";
    } catch (const tk_exception& e) {
      EXPECT_EQ(e.message(), "File exists");
    }
    EXPECT_FALSE(file_exists(dir.file(std::string(name) + ".dbf.part")));
  }
  // LATE was not listed: create_table makes it new, and meets the file.
  EXPECT_THROW(db.create_table("LATE", two_columns(true), udb_indexes()), tk_exception);
  EXPECT_EQ(read_file(dir.file("OLD.dbf")), "someone else's");
  EXPECT_EQ(read_file(dir.file("LATE.dbf")), "appeared");
  EXPECT_EQ(read_file(dir.file("LATE.dbt")), "its memo");
}

}  // namespace
