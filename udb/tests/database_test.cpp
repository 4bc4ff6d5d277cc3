// The database base: table look-up by name, deletion from the list, and the
// index and relationship lists.
#include <gtest/gtest.h>

#include "tk/exceptions.h"
#include "udb/database.h"

namespace {

class list_database : public udb_database {
 public:
  list_database(bool case_sensitive, std::vector<std::string> names)
      : udb_database("test", 0, case_sensitive) {
    table_names_ = std::move(names);
  }
  std::unique_ptr<udb_table> create_table(const std::string&, const udb_schema&,
                                          const udb_indexes&) override {
    return nullptr;
  }
  std::unique_ptr<udb_table> get_table(const std::string&, int) override { return nullptr; }
};

std::string assertion_text(const char* source, int line) {
  return "Internal error: \ncode=" + tk_mail_assertion::location_code(source, line);
}

TEST(udb_database, table_lookup_follows_the_case_rule) {
  struct {
    bool case_sensitive;
    const char* asked;
    bool found;
  } cases[] = {
      {false, "ORDERS", true}, {false, "orders", true}, {false, "Orders", true},
      {false, "Order", false}, {true, "ORDERS", false}, {true, "Orders", true},
  };
  for (const auto& c : cases) {
    const list_database db(c.case_sensitive, {"Customers", "Orders"});
    EXPECT_EQ(db.is_table_exist(c.asked), c.found) << c.asked << " cs=" << c.case_sensitive;
  }
}

TEST(udb_database, delete_tab_removes_the_name_keeping_order) {
  list_database db(false, {"a", "B", "c"});
  EXPECT_TRUE(db.delete_tab("b"));
  EXPECT_EQ(db.table_names(), (std::vector<std::string>{"a", "c"}));
  try {
    db.delete_tab("b");
    FAIL() << "deleting an unlisted table must raise";
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), assertion_text("udb_db", 44));
  }
  try {
    db.query("select 1");
    FAIL() << "query must raise";
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), assertion_text("udb_db", 70));
  }
}

TEST(udb_table, base_cursor_is_empty) {
  struct sink : udb_table {
    sink() : udb_table("t") {}
    void append_record(const udb_record&) override {}
  } t;
  EXPECT_FALSE(t.fetch_row());
  EXPECT_EQ(t.get_item(), nullptr);
}

TEST(udb_record, holds_named_fields_in_order) {
  udb_record r;
  r.add("ID", 11, ole_variant(int32_t{42}));
  r.add("NAME", 20, ole_variant(std::string("x")));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].name, "ID");
  EXPECT_EQ(r[0].size, 11u);
  EXPECT_EQ(r[0].get_vartype(), 3);
  EXPECT_EQ(r[1].get_vartype(), 8);
  r[0].set_value(ole_variant());
  EXPECT_EQ(r[0].get_vartype(), 0);
  EXPECT_EQ(r[0].name, "ID");
}

TEST(udb_indexes, names_compare_ignoring_case) {
  udb_indexes list;
  list.add(udb_index{"PK_EMP", true, true, {"ID"}});
  list.add(udb_index{"IX_NAME", false, false, {"LAST", "FIRST"}});
  EXPECT_FALSE(list.is_acceptable_name("pk_emp"));
  EXPECT_TRUE(list.is_acceptable_name("IX_OTHER"));
  EXPECT_EQ(list.get_index("ix_name").field_names, (std::vector<std::string>{"LAST", "FIRST"}));
  try {
    list.get_index("none");
    FAIL();
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), assertion_text("udb_idx", 127));
  }

  udb_relationships rels;
  rels.add(udb_relationship{"FK_DEPT", "PK_DEPT", "EMP", "DEPT", "ON DELETE CASCADE", {"DEPTNO"}, {"ID"}});
  EXPECT_FALSE(rels.is_acceptable_name("fk_dept"));
  EXPECT_EQ(rels.get_index("Fk_Dept").foreign_table, "EMP");
  try {
    rels.get_index("none");
    FAIL();
  } catch (const tk_mail_assertion& e) {
    EXPECT_EQ(e.message(), assertion_text("udb_rel", 122));
  }
}

}  // namespace
