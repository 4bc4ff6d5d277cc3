// What the stand-in adds to a fetch: rows of seven ordinary columns read
// through the C API with the program's defines, against stepping the same
// SQLite statement and reading its values directly (the floor).
//
// Needs TARNWELL_OCI_LIBRARY and ORAEMU_TOOL, like the tests.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "oci/oci_api.h"
#include "testing/stand_in.h"

namespace {

constexpr int kRows = 100000;

const char kScript[] = R"(
CREATE TABLE DIGITS (D NUMBER(1));
INSERT INTO DIGITS VALUES (0); INSERT INTO DIGITS VALUES (1); INSERT INTO DIGITS VALUES (2);
INSERT INTO DIGITS VALUES (3); INSERT INTO DIGITS VALUES (4); INSERT INTO DIGITS VALUES (5);
INSERT INTO DIGITS VALUES (6); INSERT INTO DIGITS VALUES (7); INSERT INTO DIGITS VALUES (8);
INSERT INTO DIGITS VALUES (9);
CREATE TABLE BENCH (ID NUMBER(10) PRIMARY KEY, NAME VARCHAR2(20), AMOUNT NUMBER(12,2), QTY NUMBER(5),
  CREATED DATE, FLAG NUMBER(1), NOTE VARCHAR2(80));
INSERT INTO BENCH SELECT n, 'NAME' || TO_CHAR(n), n * 1.25 + .01, MOD(n * 31, 99999),
  TO_DATE('2001-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS'), MOD(n, 2),
  DECODE(MOD(n, 7), 0, NULL, 'Note for row ' || TO_CHAR(n))
  FROM (SELECT d0.D + 10 * d1.D + 100 * d2.D + 1000 * d3.D + 10000 * d4.D + 1 AS n
        FROM DIGITS d0, DIGITS d1, DIGITS d2, DIGITS d3, DIGITS d4);
DROP TABLE DIGITS;
)";

// A service holding BENCH, made once per process with the oraemu tool.
struct fixture {
  temp_dir folder;
  std::string home = folder.path();
  fixture() {
    setenv("ORAEMU_HOME", home.c_str(), 1);
    const std::string script = folder.file("bench.sql");
    write_file(script, kScript);
    if (run_oraemu_tool(home, {"setup", "BENCH", "scott", "tiger", script}).status != 0) std::abort();
  }
};

fixture& data() {
  static fixture f;
  return f;
}

void BM_SqliteFloor(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((data().home + "/bench.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT obj_id FROM ora_tables WHERE TABLE_NAME = 'BENCH'", -1, &q, nullptr);
  sqlite3_step(q);
  std::string sql = "SELECT * FROM t" + std::to_string(sqlite3_column_int64(q, 0));
  sqlite3_finalize(q);
  sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
  int64_t rows = 0;
  for (auto _ : state) {
    sqlite3_reset(q);
    while (sqlite3_step(q) == SQLITE_ROW) {
      for (int c = 0; c < 7; ++c) {
        switch (sqlite3_column_type(q, c)) {
          case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(q, c)); break;
          case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(q, c)); break;
          case SQLITE_NULL: break;
          default: benchmark::DoNotOptimize(sqlite3_column_text(q, c));
        }
      }
      ++rows;
    }
  }
  state.SetItemsProcessed(rows);
  sqlite3_finalize(q);
  sqlite3_close(db);
}

template <typename F>
F sym(void* lib, const char* name) {
  return reinterpret_cast<F>(dlsym(lib, name));
}

void BM_OciFetch(benchmark::State& state) {
  data();
  void* lib = dlopen(std::getenv("TARNWELL_OCI_LIBRARY"), RTLD_NOW);
  if (!lib) std::abort();
  auto env_init = sym<OCIEnvInit_fn>(lib, "OCIEnvInit");
  auto alloc = sym<OCIHandleAlloc_fn>(lib, "OCIHandleAlloc");
  auto hfree = sym<OCIHandleFree_fn>(lib, "OCIHandleFree");
  auto logon = sym<OCILogon_fn>(lib, "OCILogon");
  auto logoff = sym<OCILogoff_fn>(lib, "OCILogoff");
  auto prepare = sym<OCIStmtPrepare_fn>(lib, "OCIStmtPrepare");
  auto execute = sym<OCIStmtExecute_fn>(lib, "OCIStmtExecute");
  auto fetch = sym<OCIStmtFetch_fn>(lib, "OCIStmtFetch");
  auto define = sym<OCIDefineByPos_fn>(lib, "OCIDefineByPos");
  auto attr_set = sym<OCIAttrSet_fn>(lib, "OCIAttrSet");

  OCIEnv* env = nullptr;
  OCIError* err = nullptr;
  OCISvcCtx* svc = nullptr;
  OCIStmt* st = nullptr;
  env_init(&env, OCI_DEFAULT, 0, nullptr);
  alloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
  if (logon(env, err, &svc, reinterpret_cast<const OraText*>("scott"), 5, reinterpret_cast<const OraText*>("tiger"), 5,
            reinterpret_cast<const OraText*>("BENCH"), 5) != OCI_SUCCESS)
    std::abort();
  alloc(env, reinterpret_cast<void**>(&st), OCI_HTYPE_STMT, 0, nullptr);
  const char* sql = "SELECT * FROM \"BENCH\"";
  prepare(st, err, reinterpret_cast<const OraText*>(sql), 21, OCI_NTV_SYNTAX, OCI_DEFAULT);
  ub4 prefetch = static_cast<ub4>(state.range(0));
  attr_set(st, OCI_HTYPE_STMT, &prefetch, sizeof prefetch, OCI_ATTR_PREFETCH_ROWS, err);
  // The program's buffers: numbers as text, strings as text, the DATE as 7 bytes.
  char id[255], name[21], amount[255], qty[255], flag[255], note[81];
  unsigned char created[7];
  sb2 ind[7];
  OCIDefine* d[7] = {};
  define(st, &d[0], err, 1, id, 255, SQLT_STR, &ind[0], nullptr, nullptr, OCI_DEFAULT);
  define(st, &d[1], err, 2, name, 21, SQLT_STR, &ind[1], nullptr, nullptr, OCI_DEFAULT);
  define(st, &d[2], err, 3, amount, 255, SQLT_STR, &ind[2], nullptr, nullptr, OCI_DEFAULT);
  define(st, &d[3], err, 4, qty, 255, SQLT_STR, &ind[3], nullptr, nullptr, OCI_DEFAULT);
  define(st, &d[4], err, 5, created, 7, SQLT_DAT, &ind[4], nullptr, nullptr, OCI_DEFAULT);
  define(st, &d[5], err, 6, flag, 255, SQLT_STR, &ind[5], nullptr, nullptr, OCI_DEFAULT);
  define(st, &d[6], err, 7, note, 81, SQLT_STR, &ind[6], nullptr, nullptr, OCI_DEFAULT);
  int64_t rows = 0;
  for (auto _ : state) {
    if (execute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT) != OCI_SUCCESS) std::abort();
    while (fetch(st, err, 1, OCI_FETCH_NEXT, OCI_DEFAULT) == OCI_SUCCESS) ++rows;
  }
  if (rows != static_cast<int64_t>(state.iterations()) * kRows) std::abort();
  state.SetItemsProcessed(rows);
  hfree(st, OCI_HTYPE_STMT);
  logoff(svc, err);
  hfree(err, OCI_HTYPE_ERROR);
}

}  // namespace

BENCHMARK(BM_SqliteFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OciFetch)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
