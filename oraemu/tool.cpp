// oraemu: makes services, users and tables for the Oracle stand-in.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "oraemu/errors.h"
#include "oraemu/numbers.h"
#include "oraemu/session.h"
#include "oraemu/bytes.h"

namespace {

const char kHelp[] =
    "oraemu - services, users and tables for the Oracle stand-in (liboraemu.so)\n"
    "\n"
    "liboraemu.so answers the Oracle Call Interface the way an Oracle client\n"
    "and server would, from SQLite files. A service is one file in the folder\n"
    "named by ORAEMU_HOME; the connect string given to OCILogon names it\n"
    "(compared without regard to case).\n"
    "\n"
    "Make a service from a SQL script, in one step:\n"
    "  export ORAEMU_HOME=/tmp/services\n"
    "  oraemu setup ORCL scott tiger schema.sql\n"
    "then point the program at it:\n"
    "  TARNWELL_OCI_LIBRARY=/path/to/liboraemu.so tarnwellagent --src=ORCL --oraclu=scott --oraclp=tiger ...\n"
    "\n"
    "Usage: oraemu [--home DIR] [--charset=NAME] COMMAND ARGS...\n"
    "  --charset=NAME                  the database character set of a service that\n"
    "                                  create-service or setup makes: AL32UTF8 (the\n"
    "                                  default), UTF8, WE8MSWIN1252, WE8ISO8859P1,\n"
    "                                  EE8MSWIN1250, CL8MSWIN1251, EL8MSWIN1253, ...\n"
    "  create-service SERVICE          make an empty service (fails if it exists)\n"
    "  drop-service SERVICE            delete a service file\n"
    "  add-user SERVICE USER PASSWORD  add a user (unquoted names fold to upper case)\n"
    "  lock-user SERVICE USER          logons then fail with ORA-28000\n"
    "  unlock-user SERVICE USER\n"
    "  set-banner SERVICE TEXT         the row of V$VERSION, e.g.\n"
    "                                  \"Oracle7 Server Release 7.3.4.0.0 - Production\"\n"
    "                                  (default: \"Oracle Database 19c Enterprise Edition\n"
    "                                  Release 19.0.0.0.0 - Production\")\n"
    "  fail-logon SERVICE CODE         every logon fails with ORA-CODE (e.g. 12541,\n"
    "                                  12545, 12514, 12500, 12505); 0 clears it\n"
    "  run SERVICE USER FILE           run a SQL script as USER (FILE - reads stdin);\n"
    "                                  all of it or, on the first error, none of it\n"
    "  setup SERVICE USER PASSWORD [FILE]\n"
    "                                  create the service and the user when missing,\n"
    "                                  then run FILE as that user\n"
    "  query SERVICE USER SQL          run one statement and print its rows\n"
    "  --help                          this text\n"
    "\n"
    "Scripts: statements end with ';' or with a line holding only '/'. '--' and\n"
    "/* */ comments are allowed. SQL*Plus commands (SET, PROMPT, SPOOL, EXIT,\n"
    "WHENEVER, REM, DEFINE, ...) are skipped. COMMIT is accepted.\n"
    "\n"
    "SQL taken:\n"
    "  CREATE [GLOBAL TEMPORARY] TABLE name (columns, constraints)\n"
    "      [ON COMMIT DELETE|PRESERVE ROWS] [ORGANIZATION INDEX [OVERFLOW]]\n"
    "      (TABLESPACE, PCTFREE, STORAGE and other physical clauses are ignored)\n"
    "    types: VARCHAR2(n [BYTE|CHAR]), VARCHAR(n), NVARCHAR2(n), CHAR[(n)], NCHAR[(n)],\n"
    "      NUMBER, NUMBER(p), NUMBER(p,s) (s may be negative), NUMBER(*,s), INTEGER,\n"
    "      INT, SMALLINT, DECIMAL, NUMERIC, FLOAT, FLOAT(b), REAL, DOUBLE PRECISION,\n"
    "      BINARY_FLOAT, BINARY_DOUBLE, DATE, TIMESTAMP[(n)] [WITH [LOCAL] TIME ZONE],\n"
    "      INTERVAL YEAR[(p)] TO MONTH, INTERVAL DAY[(p)] TO SECOND[(n)], RAW(n), LONG,\n"
    "      LONG RAW, CLOB, NCLOB, BLOB, BFILE, ROWID\n"
    "    DEFAULT expr (kept as typed in USER_TAB_COLUMNS.DATA_DEFAULT), NOT NULL, NULL,\n"
    "    [CONSTRAINT name] PRIMARY KEY | UNIQUE | CHECK (...) |\n"
    "      REFERENCES t [(cols)] [ON DELETE CASCADE|SET NULL], FOREIGN KEY (cols) ...\n"
    "    unnamed constraints are named SYS_Cnnnnnnn; their indexes are GENERATED 'Y'\n"
    "  CREATE [UNIQUE] INDEX name ON table (col [ASC|DESC] | expression, ...)\n"
    "  CREATE VIEW name AS query\n"
    "  ALTER TABLE t ADD [CONSTRAINT n] PRIMARY KEY|UNIQUE|FOREIGN KEY|CHECK ...\n"
    "  ALTER TABLE t ADD (column definitions) | ADD column definition\n"
    "  ALTER TABLE t DROP CONSTRAINT n | DROP PRIMARY KEY\n"
    "  DROP TABLE t [CASCADE CONSTRAINTS] [PURGE], DROP INDEX i, DROP VIEW v\n"
    "  TRUNCATE TABLE t, COMMENT ON ... (ignored), COMMIT, ALTER SESSION (ignored)\n"
    "  INSERT INTO t [(cols)] VALUES (...) | query\n"
    "  UPDATE t SET col = expr, ... [WHERE ...], DELETE [FROM] t [WHERE ...]\n"
    "  SELECT [DISTINCT] ... FROM tables, (subqueries), [INNER|LEFT|RIGHT|FULL|CROSS] JOIN\n"
    "    ... WHERE ... GROUP BY ... HAVING ... UNION [ALL]|INTERSECT|MINUS ... ORDER BY\n"
    "    ... FETCH FIRST n ROWS ONLY; WITH name AS (query) ...\n"
    "  literals: 'it''s', q'[...]', N'...', numbers, 1.5f/1.5d, NULL, DATE 'yyyy-mm-dd',\n"
    "    TIMESTAMP 'yyyy-mm-dd hh24:mi:ss[.ff] [+hh:mm]', INTERVAL '2-3' YEAR TO MONTH,\n"
    "    INTERVAL '4 5:12:10.222' DAY TO SECOND\n"
    "  functions: TO_DATE, TO_TIMESTAMP, TO_TIMESTAMP_TZ, TO_CHAR, TO_NUMBER, HEXTORAW,\n"
    "    RAWTOHEX, UTL_RAW.CAST_TO_RAW, EMPTY_CLOB, EMPTY_BLOB, TO_CLOB, NVL, NVL2,\n"
    "    DECODE, RPAD, LPAD (no 4000-byte limit here), CONCAT, LENGTH, SUBSTR, INSTR,\n"
    "    UPPER, LOWER, INITCAP, TRIM, LTRIM, RTRIM, REPLACE, CHR, MOD, ROUND, TRUNC,\n"
    "    ABS, CEIL, FLOOR, SIGN, POWER, SQRT, GREATEST, LEAST, COUNT, SUM, AVG, MIN,\n"
    "    MAX, BFILENAME, SYSDATE, SYSTIMESTAMP, USER\n"
    "  dictionary: USER_TABLES, USER_TAB_COLUMNS, USER_CONSTRAINTS, USER_CONS_COLUMNS,\n"
    "    USER_INDEXES, USER_IND_COLUMNS, USER_IND_EXPRESSIONS, USER_OBJECTS, V$VERSION,\n"
    "    DUAL\n"
    "Names: unquoted names fold to upper case, \"quoted\" ones keep their case and may\n"
    "hold doubled quotes (\"a\"\"b\"). Each user sees only its own tables.\n"
    "\n"
    "SQL refused (ORA-03001 unless said): PL/SQL blocks, procedures, triggers,\n"
    "sequences, synonyms, MERGE, CREATE TABLE ... AS SELECT, CREATE OR REPLACE,\n"
    "nested tables and object types, partitions, ROWNUM, ROWID and LEVEL\n"
    "pseudo-columns, CONNECT BY, the (+) outer-join mark, CAST, EXTRACT, bind\n"
    "variables (ORA-01008), database links. Not enforced: FOREIGN KEY and CHECK\n"
    "constraints (recorded in the dictionary only). Differences: numbers of more\n"
    "than 15 digits compare as text in WHERE clauses; 'a' || NULL is NULL; of the\n"
    "NLS settings only the decimal character changes (NLS_LANG's territory, ALTER\n"
    "SESSION SET NLS_NUMERIC_CHARACTERS); an NLS_LANG the client would refuse makes\n"
    "OCIEnvInit and OCIEnvNlsCreate fail with ORA-12705. Text reaches the client in\n"
    "its character set (OCIEnvNlsCreate's ids, else NLS_LANG's, else US7ASCII), a\n"
    "character it lacks as '?'; the national character set is AL16UTF16. Dates are\n"
    "'DD-MON-RR'. A LOB locator reads its row until the statement's next fetch.\n"
    "\n"
    "Library environment:\n"
    "  ORAEMU_HOME        folder of the service files (SERVICE.db, lower case)\n"
    "  ORAEMU_STATS=FILE  the library writes its counters there as \"name value\" lines:\n"
    "                     round_trips, logon, execute, fetch, lob_read, lob_length\n"
    "                     (round trips), fetch_calls, rows. Rewritten at OCILogoff,\n"
    "                     OCIServerDetach,\n"
    "                     the end of each query's rows, OCIHandleFree of the\n"
    "                     environment and process exit; counting starts at OCIEnvInit.\n"
    "  ORAEMU_LATENCY_US=N  sleep N microseconds per round trip. Round trips: a logon,\n"
    "                     an execute, a fetch not served from the prefetched rows (a\n"
    "                     statement's OCI_ATTR_PREFETCH_ROWS, default 1, bounded by\n"
    "                     OCI_ATTR_PREFETCH_MEMORY over the row's describe size; queries\n"
    "                     with LONG or LOB columns fetch one row per trip), each LOB\n"
    "                     piece, each OCILobGetLength.\n"
    "  ORAEMU_FAIL=KIND[/TEXT]:N:CODE[,...]\n"
    "                     the N-th call of KIND since OCIEnvInit fails with ORA-CODE;\n"
    "                     N+ makes the N-th and every later call of KIND fail.\n"
    "                     KIND: logon (OCILogon), execute (OCIStmtExecute), fetch\n"
    "                     (OCIStmtFetch), describe (OCIParamGet), lob (OCILobRead).\n"
    "                     With /TEXT only statements containing TEXT (any case) count,\n"
    "                     e.g. execute/user_indexes:1:942. After 3113, 3114, 3135,\n"
    "                     12537, 12547, 12570, 28, 1012 or 1092 the connection is\n"
    "                     broken: every later call on it gives ORA-03114.\n"
    "                     Example: ORAEMU_FAIL=fetch:1000:3113,logon:2+:12541 (the\n"
    "                     connection breaks once and can never be made again)\n"
    "  ORAEMU_CLIENT_CHARSET=NAME\n"
    "                     every environment's client (and national) character set is\n"
    "                     NAME whatever OCIEnvNlsCreate asked for, as a client that\n"
    "                     does not honour the ids; e.g. ORAEMU_CLIENT_CHARSET=US7ASCII\n"
    "  ORAEMU_CUT_TEXT=N  text values longer than N bytes are fetched cut to N with\n"
    "                     ORA-01406, as into a define buffer of N bytes\n"
    "  ORAEMU_STRICT=1    misuse of the interface (a wrong, null or freed handle, a null\n"
    "                     out pointer, a define past the select list, a fetch before\n"
    "                     execute) is printed to stderr and the process aborts.\n";

int usage_error(const char* msg) {
  std::fprintf(stderr, "oraemu: %s (see oraemu --help)\n", msg);
  return 2;
}

std::string read_all(const std::string& file) {
  if (file == "-") {
    std::stringstream ss;
    ss << std::cin.rdbuf();
    return ss.str();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool exists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

void run_script(const std::string& path, const std::string& user, const std::string& file) {
  std::string script = read_all(file);
  std::shared_ptr<oraemu::session> s = oraemu::session::open_as(path, user);
  int line = 0;
  try {
    s->run_script(script, &line);
  } catch (const oraemu::ora_error& e) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + e.what());
  }
}

void print_query(const std::string& path, const std::string& user, const std::string& sql) {
  std::shared_ptr<oraemu::session> s = oraemu::session::open_as(path, user);
  std::unique_ptr<oraemu::cursor> c = s->prepare(sql);
  c->start();
  if (c->what() != oraemu::cursor::kind::query) {
    std::printf("%llu row(s)\n", static_cast<unsigned long long>(c->rows_affected()));
    return;
  }
  const auto& cols = c->columns();
  for (size_t k = 0; k < cols.size(); ++k) std::printf("%s%s", k ? "\t" : "", cols[k].name.c_str());
  std::printf("\n");
  while (c->next()) {
    sqlite3_stmt* st = c->stmt();
    for (size_t k = 0; k < cols.size(); ++k) {
      int ci = static_cast<int>(k);
      std::string v;
      char buf[oraemu::kNumberTextMax + 64];
      switch (sqlite3_column_type(st, ci)) {
        case SQLITE_NULL: v = ""; break;
        case SQLITE_INTEGER: v.assign(buf, oraemu::format_int64(sqlite3_column_int64(st, ci), buf)); break;
        case SQLITE_FLOAT: v.assign(buf, oraemu::format_double(sqlite3_column_double(st, ci), buf)); break;
        case SQLITE_BLOB:
          v = oraemu::hex_upper(static_cast<const unsigned char*>(sqlite3_column_blob(st, ci)),
                                static_cast<size_t>(sqlite3_column_bytes(st, ci)));
          break;
        default: v = reinterpret_cast<const char*>(sqlite3_column_text(st, ci));
      }
      std::printf("%s%s", k ? "\t" : "", v.c_str());
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string home = oraemu::service_home();
  if (args.size() >= 2 && args[0] == "--home") {
    home = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  std::string charset = "AL32UTF8";
  for (auto it = args.begin(); it != args.end();) {
    if (it->rfind("--charset=", 0) == 0) {
      charset = it->substr(10);
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  if (args.empty()) return usage_error("no command");
  const std::string& cmd = args[0];
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (home.empty()) return usage_error("set ORAEMU_HOME or give --home DIR");
  auto need = [&](size_t n) { return args.size() == n + 1; };
  try {
    if (args.size() < 2) return usage_error("missing service name");
    std::string path = oraemu::service_path(home, args[1]);
    if (cmd == "create-service" && need(1)) {
      if (exists(path)) throw std::runtime_error("service " + args[1] + " already exists");
      oraemu::admin::create_service(path, charset);
    } else if (cmd == "drop-service" && need(1)) {
      if (std::remove(path.c_str()) != 0) throw std::runtime_error("no service " + args[1]);
    } else if (cmd == "add-user" && need(3)) {
      oraemu::admin::add_user(path, args[2], args[3]);
    } else if ((cmd == "lock-user" || cmd == "unlock-user") && need(2)) {
      oraemu::admin::set_locked(path, args[2], cmd == "lock-user");
    } else if (cmd == "set-banner" && need(2)) {
      oraemu::admin::set_banner(path, args[2]);
    } else if (cmd == "fail-logon" && need(2)) {
      oraemu::admin::set_fail_logon(path, std::atoi(args[2].c_str()));
    } else if (cmd == "run" && need(3)) {
      run_script(path, args[2], args[3]);
    } else if (cmd == "setup" && (need(3) || need(4))) {
      if (!exists(path)) oraemu::admin::create_service(path, charset);
      try {
        oraemu::admin::add_user(path, args[2], args[3]);
      } catch (const oraemu::ora_error& e) {
        if (e.code() != 1920) throw;  // an existing user is fine
      }
      if (need(4)) run_script(path, args[2], args[4]);
    } else if (cmd == "query" && need(3)) {
      print_query(path, args[2], args[3]);
    } else {
      return usage_error(("bad command or arguments: " + cmd).c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "oraemu: %s\n", e.what());
    return 1;
  }
  return 0;
}
