// Hostile names and input: tables and columns whose names hold quotes,
// spaces, "/", "..", "\", a leading digit, 128 characters, printf
// conversions and bytes above 0x7F; and table-list files with very long
// lines, no final line end, CR LF line ends, binary bytes and 100,000 names.
//
// The statements the agent sends must keep the names intact (each table's
// own rows arrive, no statement fails at the stand-in), files appear only
// inside the destination folder, and their names follow the safe-name
// rules: letters, digits, "_" and "-", "A" in front of a name that does not
// start with a letter, numbered when taken.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "systest/system_test_support.h"

namespace {

// A name between double quotes, as Oracle reads it.
std::string quoted(const std::string& name) {
  std::string q = "\"";
  for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

struct hostile_table {
  std::string name;       // as the dictionary spells it
  std::string file;       // the table file it must become, without ".dbf"
};

const std::string long_name = "L" + std::string(126, 'o') + "G";  // 128 characters

// In list order: names a later one's safe name collides with come first.
const std::vector<hostile_table> tables = {
    {"it's", "it_s"},
    {"say \"hi\"", "say__hi_"},
    {"a b", "a_b"},
    {"a/b", "a_b000"},
    {"..", "A__"},
    {"a\\b", "a_b001"},
    {"1ST", "1ST"},
    {long_name, long_name},
    {"CAF\xC9", "CAF_"},
    {"%s%n%s", "A_s_n_s"},
    // Would read another table, or all of the dictionary, if a name were
    // pasted into a statement without its quotes doubled.
    {"EMP", "EMP"},
    {"EMP\" WHERE 1=0 --", "EMP__WHERE_1_0_--"},
    {"x' OR '1'='1", "x__OR__1___1"},
    {"../../escape", "A______escape"},
};

// Columns with hostile names, in one more table "COLS".
const std::vector<std::pair<std::string, std::string>> hostile_columns = {
    {"ID", "ID"},
    {"it's", "it_s"},
    {"a b", "a_b"},
    {"1ST", "A1ST"},
    {"x\"y", "x_y"},
    {"C" + std::string(126, '7') + "Z", "C777777777"},
    {"\xC9T\xC9", "A_T_"},
    {"%n%s", "A_n_s"},
    {"../x", "A___x"},
};

std::string hostile_sql() {
  std::string sql;
  for (std::size_t k = 0; k < tables.size(); ++k) {
    const std::string t = quoted(tables[k].name);
    sql += "CREATE TABLE " + t + " (ID NUMBER(8), NAME VARCHAR2(40));\n";
    for (int i = 1; i <= 3; ++i)
      sql += "INSERT INTO " + t + " VALUES (" + std::to_string(k * 100 + i) + ", 'v" +
             std::to_string(k) + "-" + std::to_string(i) + "');\n";
  }
  sql += "CREATE TABLE COLS (";
  for (std::size_t c = 0; c < hostile_columns.size(); ++c)
    sql += (c ? ", " : "") + quoted(hostile_columns[c].first) + (c ? " VARCHAR2(20)" : " NUMBER(8)");
  sql += ");\nINSERT INTO COLS VALUES (1";
  for (std::size_t c = 1; c < hostile_columns.size(); ++c) sql += ", 'c" + std::to_string(c) + "'";
  sql += ");\n";
  return sql;
}

const oracle_service& service() {
  static const oracle_service s(hostile_sql());
  return s;
}

TEST(Hostile, TableAndColumnNames) {
  temp_dir work;
  std::string list;
  for (const hostile_table& t : tables) list += t.name + "\n";
  list += "COLS\n";
  write_file(work / "tables.txt", list);
  const std::string dest = work / "dest";
  const run_result r = service().agent({"--dest=" + dest, "--tab_file=" + (work / "tables.txt")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(reports_of(r.out), std::vector<std::string>{}) << r.out;
  EXPECT_EQ(r.err, "");
  for (const hostile_table& t : tables)
    EXPECT_TRUE(contains(r.out, "Converting table " + t.name + "(3 records)\n")) << t.name;

  // Only the list and the destination's own files, directly inside it.
  const std::regex safe("dest/[A-Za-z0-9_-]+\\.dbf");
  for (const std::string& f : files_under(work.path())) {
    if (f == "tables.txt" || f == "dest") continue;
    EXPECT_TRUE(std::regex_match(f, safe)) << "unexpected file " << f;
  }

  const dbf_views views = check_destination(dest).ours;
  EXPECT_EQ(views.size(), tables.size() + 1);
  for (std::size_t k = 0; k < tables.size(); ++k) {
    SCOPED_TRACE(tables[k].name);
    const auto v = views.find(tables[k].file);
    ASSERT_NE(v, views.end()) << "no table file " << tables[k].file;
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 3; ++i)
      rows.push_back({std::to_string(k * 100 + i), "v" + std::to_string(k) + "-" + std::to_string(i)});
    EXPECT_EQ(v->second.rows, rows);
  }
  const auto cols = views.find("COLS");
  ASSERT_NE(cols, views.end());
  std::vector<std::string> fields, values;
  for (std::size_t c = 0; c < hostile_columns.size(); ++c) {
    fields.push_back(hostile_columns[c].second);
    values.push_back(c ? "c" + std::to_string(c) : "1");
  }
  EXPECT_EQ(cols->second.fields, fields);
  EXPECT_EQ(cols->second.rows, std::vector<std::vector<std::string>>{values});
}

// Reading a list runs once per agent start; what each line becomes shows
// in what the agent converts and in the tables it reports as missing.
TEST(Hostile, TableListFiles) {
  struct list_case {
    const char* what;
    std::string list;
    std::vector<std::string> converted;  // table files, sorted
    std::vector<std::string> missing;    // names reported as not existing, in order
  };
  const std::string very_long(100000, 'Q');
  const std::vector<list_case> cases = {
      {"no final line end", "EMP\nCOLS", {"COLS", "EMP"}, {}},
      {"CR LF line ends", "EMP\r\nCOLS\r\n\r\n", {"COLS", "EMP"}, {}},
      // A line keeps its first 254 characters.
      {"a very long line", "EMP\n" + very_long + "\nCOLS\n", {"COLS", "EMP"}, {std::string(254, 'Q')}},
      {"binary bytes", std::string("EMP\n\x01\x02\xff\xfe\n\x7f" "EMP\n", 14) + "COLS\n", {"COLS", "EMP"},
       {std::string("\x01\x02\xff\xfe", 4), std::string("\x7f" "EMP", 4)}},
      // A name ends at a zero byte: looked up and reported without the rest.
      {"a zero byte inside a name", std::string("EM\0P\nEMP\n", 9), {"EMP"}, {"EM"}},
      // Names are taken as they are: no trimming, no case change.
      {"spaces and case", " EMP\nEMP \nemp\nEMP\n", {"EMP"}, {" EMP", "EMP ", "emp"}},
      // Only empty lines: every table of the source.
      {"only empty lines", "\n\r\n\n", {}, {}},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.what);
    temp_dir work;
    write_file(work / "tables.txt", c.list);
    const std::string dest = work / "dest";
    const run_result r = service().agent({"--dest=" + dest, "--tab_file=" + (work / "tables.txt")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(reports_of(r.out), std::vector<std::string>{}) << r.out;
    std::string missing;
    for (const std::string& m : c.missing) missing += "Table " + m + " not exists\n";
    EXPECT_EQ(r.err, missing);
    std::vector<std::string> files;
    for (const auto& [name, v] : check_destination(dest).ours) files.push_back(name);
    if (c.converted.empty())
      EXPECT_EQ(files.size(), tables.size() + 1);  // every table
    else
      EXPECT_EQ(files, c.converted);
  }
}

// 100,000 names, three of them real: read and looked up in bounded time.
TEST(Hostile, HundredThousandNames) {
  temp_dir work;
  std::string list;
  for (int i = 0; i < 100000; ++i) {
    if (i == 0) list += "EMP\n";
    else if (i == 50000) list += "COLS\n";
    else if (i == 99999) list += "1ST";  // no final line end
    else list += "NOT_THERE_" + std::to_string(i) + "\n";
  }
  write_file(work / "tables.txt", list);
  const std::string dest = work / "dest";
  const auto t0 = std::chrono::steady_clock::now();
  const run_result r = service().agent({"--dest=" + dest, "--tab_file=" + (work / "tables.txt")});
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
  EXPECT_TRUE(contains(r.out, "Converting database ORCL(100000 tables)\n")) << r.out.substr(0, 200);
  EXPECT_EQ(reports_of(r.out), std::vector<std::string>{});
  std::istringstream err(r.err);
  int missing = 0;
  for (std::string line; std::getline(err, line);) {
    EXPECT_EQ(line, "Table NOT_THERE_" + std::to_string(missing + 1 + (missing + 1 >= 50000)) + " not exists");
    if (testing::Test::HasFailure()) break;
    ++missing;
  }
  EXPECT_EQ(missing, 99997);
  std::vector<std::string> files;
  for (const auto& [name, v] : check_destination(dest).ours) files.push_back(name);
  EXPECT_EQ(files, (std::vector<std::string>{"1ST", "COLS", "EMP"}));
  EXPECT_LT(seconds, 60) << "reading and looking up the list took too long";
}

}  // namespace
