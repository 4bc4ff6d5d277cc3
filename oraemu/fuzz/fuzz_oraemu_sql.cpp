// Any statement text given to the stand-in ends in a result or an ORA
// error: never a crash, a hang or a sanitizer report. Each input runs
// inside a transaction that is rolled back, so inputs do not pile up.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "oraemu/errors.h"
#include "oraemu/session.h"

namespace {

const char kSchema[] = R"(
CREATE TABLE emp (id NUMBER(6) CONSTRAINT pk_emp PRIMARY KEY, name VARCHAR2(20) DEFAULT 'it''s' NOT NULL,
  sal NUMBER(7,2), hired DATE DEFAULT SYSDATE, note CLOB, raw_v RAW(8), ts TIMESTAMP(3),
  ym INTERVAL YEAR TO MONTH, "Mixed" CHAR(3));
INSERT INTO emp VALUES (1, 'Smith', 1234.5, DATE '2003-03-14', 'text', HEXTORAW('01AB'),
  TIMESTAMP '2003-03-14 10:05:00.75', INTERVAL '2-3' YEAR TO MONTH, 'ab');
CREATE TABLE dept (id NUMBER PRIMARY KEY, emp_id NUMBER REFERENCES emp, name VARCHAR2(10) UNIQUE);
CREATE INDEX emp_up ON emp (UPPER(name));
)";

struct world {
  std::string dir;
  std::shared_ptr<oraemu::session> s;
  world() {
    dir = std::filesystem::temp_directory_path().string() + "/fuzz-oraemu-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string path = dir + "/f.db";
    oraemu::admin::create_service(path);
    oraemu::admin::add_user(path, "scott", "tiger");
    s = oraemu::session::open_as(path, "scott");
    s->run_script(kSchema, nullptr);
  }
  ~world() {
    s.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

world& get() {
  static world w;
  return w;
}

// Queries may legitimately run forever (a recursive WITH without an end);
// the harness, not the stand-in, bounds each input's work.
long g_budget = 0;
int out_of_budget(void*) { return --g_budget < 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  world& w = get();
  std::string sql(reinterpret_cast<const char*>(data), size);
  g_budget = 20000;
  sqlite3_progress_handler(w.s->db(), 100, out_of_budget, nullptr);
  sqlite3_exec(w.s->db(), "BEGIN", nullptr, nullptr, nullptr);
  try {
    std::unique_ptr<oraemu::cursor> c = w.s->prepare(sql);
    c->start();
    if (c->what() == oraemu::cursor::kind::query)
      for (int i = 0; i < 100 && c->next(); ++i) {
      }
  } catch (const oraemu::ora_error&) {
  }
  sqlite3_progress_handler(w.s->db(), 0, nullptr, nullptr);
  sqlite3_exec(w.s->db(), "ROLLBACK", nullptr, nullptr, nullptr);
  return 0;
}
