// The agent with the Oracle client as users have it: the client library
// found under the names and in the places a real installation uses, an
// NLS_LANG that the client refuses or that changes how numbers travel, and
// LOBs read piece by piece, each piece one round trip.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/tests/dbf_read_back.h"
#include "testing/files.h"
#include "testing/programs.h"
#include "testing/stand_in.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARNWELL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWELL_SANITIZED 1
#endif
#endif

namespace {

using strings = std::vector<std::string>;

const std::string missing_client =
    "The Oracle client and networking components were not found. These components are "
    "supplied by the Oracle Corporation and are part of the Oracle Version 7.3.4 (or later) "
    "client software installation. You will be unable to use this program until these "
    "components have been installed.";

class agent_client : public testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_ / "services";
    make_folder(home_, 0755);
    set_env("ORAEMU_HOME", home_.c_str());
  }

  // Runs `agent` over service SHOP into a fresh folder `dest`, with the
  // stand-in strict about misuse.
  run_result convert(const std::string& dest, strings env, const std::string& agent = "",
                     strings more = {}) {
    env.push_back("ORAEMU_HOME=" + home_);
    env.push_back("ORAEMU_STRICT=1");
    strings args = {"--src=SHOP", "--oraclu=A", "--oraclp=pw", "--dest=" + (dir_ / dest)};
    args.insert(args.end(), more.begin(), more.end());
    return run_program(agent.empty() ? required_env("TARNWELLAGENT") : agent, args, {env, dir_.path(), ""});
  }

  // A copy of the stand-in under another name, as a client installation
  // would hold it.
  std::string place_client(const std::string& folder, const std::string& name) const {
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/" + name;
    std::filesystem::copy_file(required_env("TARNWELL_OCI_LIBRARY"), path);
    return path;
  }

  std::string table_bytes(const std::string& dest, const std::string& table) const {
    std::string bytes = read_file(dir_ / dest + "/" + table + ".dbf");
    // Bytes 1 to 3 hold the date of the last update.
    if (bytes.size() > 4) bytes.replace(1, 3, 3, '\0');
    return bytes;
  }

  temp_dir dir_;
  std::string home_;
};

TEST_F(agent_client, finds_the_client_where_an_installation_puts_it) {
  make_service("SHOP", "A", "pw", "CREATE TABLE T (ID NUMBER(4));\nINSERT INTO T VALUES (7);\n");
  const std::string agent_copy = dir_ / "bin/tarnwellagent";
  std::filesystem::create_directories(dir_ / "bin");
  std::filesystem::copy_file(required_env("TARNWELLAGENT"), agent_copy);
  std::filesystem::permissions(agent_copy, std::filesystem::perms::owner_all);
  place_client(dir_ / "instantclient_21_1", "libclntsh.so.21.1");
  place_client(dir_ / "oracle_home/lib", "libclntsh.so");
  place_client(dir_ / "bin", "libclntsh.so.19.1");

  struct place {
    const char* what;
    strings env;
    std::string agent;
  } places[] = {
      // An Instant Client zip holds only versioned names; its folder is on
      // the library path.
      {"versioned name on LD_LIBRARY_PATH",
       {"TARNWELL_OCI_LIBRARY=", "LD_LIBRARY_PATH=" + (dir_ / "instantclient_21_1"), "ORACLE_HOME="},
       ""},
      {"$ORACLE_HOME/lib", {"TARNWELL_OCI_LIBRARY=", "ORACLE_HOME=" + (dir_ / "oracle_home")}, ""},
      {"beside the program", {"TARNWELL_OCI_LIBRARY=", "ORACLE_HOME="}, agent_copy},
  };
  int n = 0;
  for (const place& p : places) {
    SCOPED_TRACE(p.what);
    const std::string dest = "out" + std::to_string(n++);
    const run_result r = convert(dest, p.env, p.agent);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_dbf(dir_ / dest, "T").rows, (std::vector<std::vector<std::string>>{{"7"}}));
  }
}

TEST_F(agent_client, without_a_client_the_message_is_followed_by_what_was_tried) {
  make_service("SHOP", "A", "pw", "CREATE TABLE T (ID NUMBER(4));\n");
  const std::string log = dir_ / "run.log";
  const run_result r = convert("out", {"TARNWELL_OCI_LIBRARY=", "LD_LIBRARY_PATH=", "ORACLE_HOME="}, "",
                               {"--logfile=" + log});
  EXPECT_EQ(r.status, early_end_status);
  EXPECT_EQ(r.err, "");
  const std::string first = "Error:\n" + missing_client + "\n";
  ASSERT_EQ(r.out.compare(0, first.size(), first), 0) << r.out;
  const std::string extra = r.out.substr(first.size());
  // One more line: what was looked for, and the loader's reason for the
  // first name.
  EXPECT_EQ(extra.find('\n'), extra.size() - 1) << extra;
  EXPECT_EQ(extra.rfind("Looked for libclntsh.so and its versioned names on the library path, in ", 0), 0u)
      << extra;
  EXPECT_NE(extra.find("$ORACLE_HOME/lib (ORACLE_HOME is not set)"), std::string::npos) << extra;
  EXPECT_NE(extra.find("; libclntsh.so: cannot open shared object file: No such file or directory\n"),
            std::string::npos)
      << extra;
  // The log has the same line at the level it is written at.
  EXPECT_NE(read_file(log).find(extra.substr(0, extra.size() - 1)), std::string::npos) << read_file(log);

  // A library named by TARNWELL_OCI_LIBRARY comes first, and the reason
  // given is its own.
  const std::string named = dir_ / "no-such-client.so";
  const run_result n = convert("out", {"TARNWELL_OCI_LIBRARY=" + named, "LD_LIBRARY_PATH=", "ORACLE_HOME="});
  EXPECT_EQ(n.status, early_end_status);
  EXPECT_NE(n.out.find("\nLooked for " + named + " (TARNWELL_OCI_LIBRARY), libclntsh.so"), std::string::npos)
      << n.out;
  EXPECT_NE(n.out.find("; " + named + ": cannot open shared object file"), std::string::npos) << n.out;
}

TEST_F(agent_client, an_nls_lang_the_client_refuses_ends_with_a_clear_message) {
  make_service("SHOP", "A", "pw", "CREATE TABLE T (ID NUMBER(4));\n");
  const run_result r = convert("out", {"NLS_LANG=KLINGON_KRONOS.US7ASCII"});
  EXPECT_EQ(r.status, early_end_status);
  EXPECT_EQ(r.out,
            "Error:\nThe Oracle client could not set up its environment: ORA-12705: Cannot access NLS "
            "data files or invalid environment specified Check NLS_LANG and the client's installation.\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(agent_client, numbers_give_the_same_bytes_whatever_the_territory) {
  make_service("SHOP", "A", "pw", R"(
CREATE TABLE NUMS (ID NUMBER(4), MONEY NUMBER(10,2), ANY_NUMBER NUMBER, REAL FLOAT, WIDE NUMBER(38));
INSERT INTO NUMS VALUES (1, 3.25, 1E+100, 1.5, 12345678901234567890123456789012345678);
INSERT INTO NUMS VALUES (2, -12345678.99, 1E-100, -0.000125, -5);
INSERT INTO NUMS VALUES (3, .5, -1.5E-130, 1E+100, 0);
INSERT INTO NUMS VALUES (4, NULL, 9.99E125, 1E-100, NULL);
)");
  const run_result plain = convert("plain", {"NLS_LANG="});
  ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
  const run_result german = convert("german", {"NLS_LANG=GERMAN_GERMANY.WE8MSWIN1252"});
  ASSERT_EQ(german.status, 0) << german.out << german.err;
  EXPECT_EQ(german.out, plain.out);
  const std::string bytes = table_bytes("plain", "NUMS");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(table_bytes("german", "NUMS"), bytes);
  // The values themselves, read back: the decimal comma and the exponent
  // forms were read as the numbers they are.
  const dbf_rows rows = read_dbf(dir_ / "german", "NUMS");
  ASSERT_EQ(rows.rows.size(), 4u);
  EXPECT_EQ(rows.rows[0][1], "3.25");
  EXPECT_EQ(rows.rows[1][1], "-12345678.99");
  EXPECT_NE(rows.rows[0][2], rows.rows[1][2]);
  EXPECT_NE(rows.rows[0][2].find("e+100"), std::string::npos) << rows.rows[0][2];
  EXPECT_NE(rows.rows[1][2].find("e-100"), std::string::npos) << rows.rows[1][2];
}

TEST_F(agent_client, lobs_cost_one_round_trip_a_piece_and_none_when_empty) {
  make_service("SHOP", "A", "pw", R"(
CREATE TABLE DOCS (ID NUMBER(4), BODY CLOB, IMAGE BLOB);
INSERT INTO DOCS VALUES (1, RPAD('x', 70000, 'abcdefg'), HEXTORAW(RPAD('0', 200000, '0123456789ABCDEF')));
INSERT INTO DOCS VALUES (2, EMPTY_CLOB(), EMPTY_BLOB());
INSERT INTO DOCS VALUES (3, RPAD('y', 32768, 'z'), HEXTORAW('FF'));
)");
  const std::string stats = dir_ / "stats.txt";
  const run_result r = convert("out", {"ORAEMU_STATS=" + stats});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  long reads = -1;
  {
    std::ifstream in(stats);
    std::string key;
    long value;
    while (in >> key >> value)
      if (key == "lob_read") reads = value;
  }
  // ceil(70,000 / 32,768) + ceil(100,000 / 32,768) + 1 + 1, and nothing for
  // the empty ones.
  EXPECT_EQ(reads, 3 + 4 + 1 + 1);

  std::string clob = "x";
  while (clob.size() < 70000) clob += "abcdefg";
  clob.resize(70000);
  std::string y = "y";
  while (y.size() < 32768) y += "z";
  const dbf_rows rows = read_dbf(dir_ / "out", "DOCS");
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.rows[0][1], clob);
  EXPECT_EQ(rows.rows[1][1], "");
  EXPECT_EQ(rows.rows[2][1], y);
  std::string hex = "0";
  while (hex.size() < 200000) hex += "0123456789ABCDEF";
  hex.resize(200000);
  EXPECT_TRUE(rows.rows[0][2] == "0x" + hex) << rows.rows[0][2].size();
  EXPECT_EQ(rows.rows[1][2], "");
  EXPECT_EQ(rows.rows[2][2], "0xFF");
}

TEST_F(agent_client, a_large_lob_is_held_at_most_twice) {
#ifdef TARNWELL_SANITIZED
  GTEST_SKIP() << "the sanitizers' own memory hides the program's";
#endif
  // The stand-in's row holds the value once, the field that carries it to
  // the memo file once: nothing else may grow with the LOB.
  constexpr long kChars = 20000000;
  make_service("SHOP", "A", "pw",
               "CREATE TABLE BIG (ID NUMBER(4), BODY CLOB);\n"
               "INSERT INTO BIG VALUES (1, RPAD(TO_CLOB('x'), " + std::to_string(kChars) + ", 'abcdefg'));\n");
  const strings args = {"--src=SHOP", "--oraclu=A", "--oraclp=pw", "--dest=" + (dir_ / "out")};
  const pid_t pid = start_program(required_env("TARNWELLAGENT"), args, {{"ORAEMU_HOME=" + home_}, dir_.path(), ""},
                                  dir_ / "agent.out", dir_ / "agent.err");
  long peak_kib = 0;
  ASSERT_EQ(wait_program(pid, &peak_kib), 0) << read_file(dir_ / "agent.out");
  ASSERT_GT(peak_kib, 0) << "the system gave no memory figure";
  EXPECT_LE(peak_kib, (2 * kChars + 16L * 1024 * 1024) / 1024);
  // And the text arrived whole: the memo holds the characters and the end mark.
  EXPECT_GE(static_cast<long>(read_file(dir_ / "out/BIG.dbt").size()), kChars + 512);
}

}  // namespace
