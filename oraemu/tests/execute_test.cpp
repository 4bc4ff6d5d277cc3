// Execute and fetch: iterations 0 and 1, OCI_NO_DATA, prefetch and the
// round trips it saves, injected faults, SQL errors and misuse.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "oraemu/tests/oci_harness.h"
#include "testing/files.h"

namespace oraemu_test {
namespace {

std::string hundred_rows() {
  std::string s = "CREATE TABLE t (id NUMBER, v VARCHAR2(10));\n";
  s += "CREATE TABLE empty_t (id NUMBER);\n";
  s += "CREATE TABLE with_long (id NUMBER, l LONG);\n";
  for (int i = 1; i <= 100; ++i) {
    s += "INSERT INTO t VALUES (" + std::to_string(i) + ", 'v" + std::to_string(i) + "');\n";
    s += "INSERT INTO with_long VALUES (" + std::to_string(i) + ", 'long');\n";
  }
  return s;
}

class Execute : public ::testing::Test {
 protected:
  void SetUp() override { home.setup("ORCL", "scott", "tiger", hundred_rows()); }
  void TearDown() override {
    set_env("ORAEMU_FAIL", nullptr);
    set_env("ORAEMU_LATENCY_US", nullptr);
  }
  service_home home;
};

TEST_F(Execute, IterationsZeroAndOne) {
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  // The program's row count: define first, execute once, no indicator.
  stmt_handle count(s);
  count.prepare("SELECT COUNT(*) FROM \"T\"");
  int32_t n = -1;
  OCIDefine* d = nullptr;
  ASSERT_EQ(oci().DefineByPos(count.h, &d, s.err, 1, &n, 4, SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT),
            OCI_SUCCESS);
  ASSERT_EQ(oci().StmtExecute(s.svc, count.h, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
      << s.error_text();
  EXPECT_EQ(n, 100);

  // Iterations 0: executed, nothing fetched; the first fetch gives row 1.
  stmt_handle q(s);
  q.prepare("SELECT id FROM t ORDER BY id");
  int32_t id = -1;
  d = nullptr;
  oci().DefineByPos(q.h, &d, s.err, 1, &id, 4, SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT);
  ASSERT_EQ(oci().StmtExecute(s.svc, q.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  EXPECT_EQ(id, -1);
  ASSERT_EQ(oci().StmtFetch(q.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS);
  EXPECT_EQ(id, 1);
  // Executing again starts over; iterations 1 brings row 1 at once.
  ASSERT_EQ(oci().StmtExecute(s.svc, q.h, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  EXPECT_EQ(id, 1);
  ASSERT_EQ(oci().StmtFetch2(q.h, s.err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT), OCI_SUCCESS);
  EXPECT_EQ(id, 2);
  ub4 count_attr = 0;
  oci().AttrGet(q.h, OCI_HTYPE_STMT, &count_attr, nullptr, OCI_ATTR_ROW_COUNT, s.err);
  EXPECT_EQ(count_attr, 2u);

  // An empty result: iterations 1 answers OCI_NO_DATA, and so does every fetch.
  stmt_handle e(s);
  e.prepare("SELECT id FROM empty_t");
  d = nullptr;
  oci().DefineByPos(e.h, &d, s.err, 1, &id, 4, SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT);
  EXPECT_EQ(oci().StmtExecute(s.svc, e.h, s.err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_NO_DATA);
  EXPECT_EQ(s.error_code(), 1403);
  EXPECT_EQ(oci().StmtFetch(e.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_NO_DATA);

  // Statements that are not queries need an iteration.
  EXPECT_EQ(execute(s, "INSERT INTO empty_t VALUES (1)", 0), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 24333);
  EXPECT_EQ(execute(s, "INSERT INTO empty_t VALUES (1)", 1), OCI_SUCCESS);
}

TEST_F(Execute, ArrayFetch) {
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  stmt_handle q(s);
  q.prepare("SELECT v FROM t WHERE id > 95 ORDER BY id");
  char buf[4][8];
  sb2 ind[4];
  ub2 len[4];
  OCIDefine* d = nullptr;
  oci().DefineByPos(q.h, &d, s.err, 1, buf, 8, SQLT_STR, ind, len, nullptr, OCI_DEFAULT);
  ASSERT_EQ(oci().StmtExecute(s.svc, q.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  ASSERT_EQ(oci().StmtFetch(q.h, s.err, 4, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS);
  EXPECT_STREQ(buf[0], "v96");
  EXPECT_STREQ(buf[3], "v99");
  EXPECT_EQ(len[2], 3);
  EXPECT_EQ(oci().StmtFetch(q.h, s.err, 4, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_NO_DATA);
  ub4 fetched = 0;
  oci().AttrGet(q.h, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, s.err);
  EXPECT_EQ(fetched, 1u);
  EXPECT_STREQ(buf[0], "v100");
}

// Fetches every row of a query with the given prefetch; returns the
// fetch round trips the library counted.
long fetch_trips(const service_home& home, const char* sql, ub4 prefetch, ub4 iters, ub4 memory = 0) {
  oci_session s;
  EXPECT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  {
    stmt_handle q(s);
    q.prepare(sql);
    oci().AttrSet(q.h, OCI_HTYPE_STMT, &prefetch, sizeof prefetch, OCI_ATTR_PREFETCH_ROWS, s.err);
    if (memory > 0) oci().AttrSet(q.h, OCI_HTYPE_STMT, &memory, sizeof memory, OCI_ATTR_PREFETCH_MEMORY, s.err);
    int32_t id;
    OCIDefine* d = nullptr;
    oci().DefineByPos(q.h, &d, s.err, 1, &id, 4, SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT);
    int rows = 0;
    sword rc = oci().StmtExecute(s.svc, q.h, s.err, iters, 0, nullptr, nullptr, OCI_DEFAULT);
    if (iters == 1 && rc == OCI_SUCCESS) ++rows;
    while (oci().StmtFetch(q.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT) == OCI_SUCCESS) ++rows;
    EXPECT_EQ(rows, 100);
  }
  s.logoff();
  EXPECT_EQ(home.stat("execute"), 1);
  EXPECT_EQ(home.stat("logon"), 1);
  EXPECT_EQ(home.stat("rows"), 100);
  return home.stat("fetch");
}

TEST_F(Execute, PrefetchSavesRoundTrips) {
  struct row {
    const char* sql;
    ub4 prefetch, iters;
    long trips;
    ub4 memory = 0;
  };
  const row kRows[] = {
      {"SELECT id FROM t", 1, 0, 101},   // one trip per row, and one to learn the end
      {"SELECT id FROM t", 0, 0, 101},
      {"SELECT id FROM t", 10, 0, 11},
      {"SELECT id FROM t", 7, 0, 15},    // the 15th batch is short: the end comes with it
      {"SELECT id FROM t", 200, 0, 1},
      {"SELECT id FROM t", 10, 1, 10},   // the first batch comes with the execute
      {"SELECT id, l FROM with_long", 10, 0, 101},  // LONG columns fetch row by row
      // OCI_ATTR_PREFETCH_MEMORY bounds a batch by the describe's row size
      // (22 bytes of NUMBER): the lower of the two bounds wins.
      {"SELECT id FROM t", 200, 0, 11, 220},
      {"SELECT id FROM t", 5, 0, 21, 220},
      {"SELECT id FROM t", 0, 0, 6, 440},  // memory alone
      {"SELECT id FROM t", 200, 0, 101, 10},  // at least one row a trip
  };
  for (const row& r : kRows) {
    SCOPED_TRACE(std::string(r.sql) + " prefetch " + std::to_string(r.prefetch) + " memory " +
                 std::to_string(r.memory));
    EXPECT_EQ(fetch_trips(home, r.sql, r.prefetch, r.iters, r.memory), r.trips);
  }
}

TEST_F(Execute, LatencyPerRoundTrip) {
  set_env("ORAEMU_LATENCY_US", "3000");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fetch_trips(home, "SELECT id FROM t", 10, 0), 11);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // logon + execute + 11 fetches = 13 trips of 3 ms.
  EXPECT_GE(ms, 39);
  EXPECT_EQ(home.stat("round_trips"), 13);
}

TEST_F(Execute, FetchFaultBreaksTheConnection) {
  set_env("ORAEMU_FAIL", "fetch:5:3113");
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  stmt_handle q(s);
  q.prepare("SELECT id FROM t");
  int32_t id;
  OCIDefine* d = nullptr;
  oci().DefineByPos(q.h, &d, s.err, 1, &id, 4, SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT);
  ASSERT_EQ(oci().StmtExecute(s.svc, q.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  for (int i = 1; i <= 4; ++i) ASSERT_EQ(oci().StmtFetch(q.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_SUCCESS);
  EXPECT_EQ(oci().StmtFetch(q.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
  EXPECT_EQ(s.error_text(), "ORA-03113: end-of-file on communication channel\n");
  EXPECT_EQ(oci().StmtFetch(q.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
  EXPECT_EQ(s.error_text(), "ORA-03114: not connected to ORACLE\n");
  EXPECT_EQ(execute(s, "SELECT COUNT(*) FROM t", 0), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 3114);
  // A new logon gets a working connection.
  oci_session again;
  ASSERT_EQ(again.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  EXPECT_EQ(query(again, "SELECT COUNT(*) FROM t"), (rows{{cell("100")}}));
}

TEST_F(Execute, FaultsOnDescribeExecuteAndLogon) {
  struct row {
    const char* fail;
    const char* sql;
    int code;
  };
  // Each names the call that fails; the statement runs in a fresh session.
  const row kRows[] = {
      {"describe:2:1013", "SELECT id, v FROM t", 1013},
      {"execute/user_indexes:1:942", "SELECT index_name FROM user_indexes", 942},
      {"logon:1:12541", nullptr, 12541},
  };
  for (const row& r : kRows) {
    SCOPED_TRACE(r.fail);
    set_env("ORAEMU_FAIL", r.fail);
    oci_session s;
    if (!r.sql) {
      EXPECT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_ERROR);
      EXPECT_EQ(s.error_code(), r.code);
      continue;
    }
    ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
    // A statement that does not match the filter is not counted.
    EXPECT_EQ(query(s, "SELECT COUNT(*) FROM t"), (rows{{cell("100")}}));
    stmt_handle q(s);
    q.prepare(r.sql);
    sword rc = oci().StmtExecute(s.svc, q.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT);
    void* p = nullptr;
    if (rc == OCI_SUCCESS) {
      EXPECT_EQ(oci().ParamGet(q.h, OCI_HTYPE_STMT, s.err, &p, 1), OCI_SUCCESS);
      rc = oci().ParamGet(q.h, OCI_HTYPE_STMT, s.err, &p, 2);
    }
    EXPECT_EQ(rc, OCI_ERROR);
    EXPECT_EQ(s.error_code(), r.code);
    // Only the n-th call fails.
    EXPECT_EQ(oci().StmtExecute(s.svc, q.h, s.err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
  }
}

// "n+": the first logon works, every later one of the same environment is
// refused, as a server that went away for good refuses them.
TEST_F(Execute, LogonFaultFromTheNthOnRefusesEveryLaterLogon) {
  set_env("ORAEMU_FAIL", "logon:2+:12541");
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  for (int attempt = 2; attempt <= 4; ++attempt) {
    SCOPED_TRACE(attempt);
    s.logoff();
    EXPECT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_ERROR);
    EXPECT_EQ(s.error_code(), 12541);
  }
}

TEST_F(Execute, SqlErrorsAsOracleWordsThem) {
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  struct row {
    const char* sql;
    const char* text;
  };
  const row kRows[] = {
      {"SELECT * FROM nope", "ORA-00942: table or view does not exist\n"},
      {"SELECT nope FROM t", "ORA-00904: \"NOPE\": invalid identifier\n"},
      {"SELECT t.nope FROM t", "ORA-00904: \"T\".\"NOPE\": invalid identifier\n"},
      {"SELECT \"id\" FROM t", "ORA-00904: \"id\": invalid identifier\n"},
      {"SELECT * FROM t WHERE", "ORA-00936: missing expression\n"},
      {"SELECT id FROM t t2 t3", "ORA-00933: SQL command not properly ended\n"},
      {"SELECT id FROM t;", "ORA-00911: invalid character\n"},
      {"SELECT id, FROM t", "ORA-00936: missing expression\n"},
      {"SELEC id FROM t", "ORA-00900: invalid SQL statement\n"},
      {"SELECT id FROM t WHERE v = 'open", "ORA-01756: quoted string not properly terminated\n"},
      {"SELECT nofunc(id) FROM t", "ORA-00904: \"NOFUNC\": invalid identifier\n"},
  };
  for (const row& r : kRows) {
    SCOPED_TRACE(r.sql);
    EXPECT_EQ(execute(s, r.sql, 0), OCI_ERROR);
    EXPECT_EQ(s.error_text(), r.text);
  }
}

TEST_F(Execute, MisuseAnswersAsTheClientDoes) {
  oci_session s;
  ASSERT_EQ(s.logon("ORCL", "scott", "tiger"), OCI_SUCCESS);
  const oci_lib& o = oci();
  // A handle of the wrong type, a null out pointer, a freed handle.
  EXPECT_EQ(o.HandleFree(s.err, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
  EXPECT_EQ(o.HandleAlloc(s.env, nullptr, OCI_HTYPE_STMT, 0, nullptr), OCI_INVALID_HANDLE);
  EXPECT_EQ(o.HandleAlloc(s.err, reinterpret_cast<void**>(&s.err), OCI_HTYPE_STMT, 0, nullptr), OCI_INVALID_HANDLE);
  OCIStmt* st = nullptr;
  ASSERT_EQ(o.HandleAlloc(s.env, reinterpret_cast<void**>(&st), OCI_HTYPE_STMT, 0, nullptr), OCI_SUCCESS);
  ASSERT_EQ(o.HandleFree(st, OCI_HTYPE_STMT), OCI_SUCCESS);
  EXPECT_EQ(o.StmtPrepare(st, s.err, reinterpret_cast<const OraText*>("SELECT 1 FROM dual"), 18, OCI_NTV_SYNTAX, 0),
            OCI_INVALID_HANDLE);
  EXPECT_EQ(o.HandleFree(st, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
  EXPECT_EQ(o.StmtExecute(s.svc, reinterpret_cast<OCIStmt*>(s.err), s.err, 0, 0, nullptr, nullptr, 0),
            OCI_INVALID_HANDLE);

  // Fetch before execute, define past the select list.
  stmt_handle q(s);
  q.prepare("SELECT id FROM t");
  EXPECT_EQ(o.StmtFetch(q.h, s.err, 1, OCI_FETCH_NEXT, OCI_DEFAULT), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 24338);
  int32_t v;
  OCIDefine* d = nullptr;
  ASSERT_EQ(o.DefineByPos(q.h, &d, s.err, 2, &v, 4, SQLT_INT, nullptr, nullptr, nullptr, 0), OCI_SUCCESS);
  EXPECT_EQ(o.StmtExecute(s.svc, q.h, s.err, 1, 0, nullptr, nullptr, 0), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 1007);
  OCIDefine* d2 = nullptr;
  EXPECT_EQ(o.DefineByPos(q.h, &d2, s.err, 5, &v, 4, SQLT_INT, nullptr, nullptr, nullptr, 0), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 1007);
  // A query fetched without any define.
  stmt_handle none(s);
  none.prepare("SELECT id FROM t");
  EXPECT_EQ(o.StmtExecute(s.svc, none.h, s.err, 1, 0, nullptr, nullptr, 0), OCI_ERROR);
  EXPECT_EQ(s.error_code(), 24374);
}

// Under ORAEMU_STRICT=1 each misuse is printed and the process aborts.
void strict_session(oci_session*& s) {
  set_env("ORAEMU_STRICT", "1");
  s = new oci_session();
  if (s->logon("ORCL", "scott", "tiger") != OCI_SUCCESS) std::abort();
}

TEST_F(Execute, StrictModeAbortsOnMisuse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  oci_session* s = nullptr;
  EXPECT_DEATH(
      {
        strict_session(s);
        oci().HandleFree(s->err, OCI_HTYPE_STMT);
      },
      "oraemu: misuse in OCIHandleFree: handle is of type 2, not 4");
  EXPECT_DEATH(
      {
        strict_session(s);
        stmt_handle q(*s);
        q.prepare("SELECT id FROM t");
        oci().StmtFetch(q.h, s->err, 1, OCI_FETCH_NEXT, OCI_DEFAULT);
      },
      "misuse in OCIStmtFetch: fetch before execute");
  EXPECT_DEATH(
      {
        strict_session(s);
        stmt_handle q(*s);
        q.prepare("SELECT id FROM t");
        oci().StmtExecute(s->svc, q.h, s->err, 0, 0, nullptr, nullptr, 0);
        int32_t v;
        OCIDefine* d = nullptr;
        oci().DefineByPos(q.h, &d, s->err, 3, &v, 4, SQLT_INT, nullptr, nullptr, nullptr, 0);
      },
      "misuse in OCIDefineByPos: position 3 is not in the select list");
  EXPECT_DEATH(
      {
        strict_session(s);
        OCIStmt* st = nullptr;
        oci().HandleAlloc(s->env, reinterpret_cast<void**>(&st), OCI_HTYPE_STMT, 0, nullptr);
        oci().HandleFree(st, OCI_HTYPE_STMT);
        oci().HandleFree(st, OCI_HTYPE_STMT);
      },
      "misuse in OCIHandleFree: handle already freed");
  EXPECT_DEATH(
      {
        strict_session(s);
        oci().AttrGet(s->svc, OCI_HTYPE_SVCCTX, nullptr, nullptr, OCI_ATTR_SERVER, s->err);
      },
      "misuse in OCIAttrGet: null attribute pointer");
}

}  // namespace
}  // namespace oraemu_test
