#include "ora/catalog.h"

#include "ora/session.h"
#include "ora/query_results.h"
#include "ora/table_reader.h"
#include "tk/exceptions.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "ora_db";

namespace {

const char kTablesOracle7[] = "select TABLE_NAME from user_tables";
// AND binds tighter than OR: ordinary permanent non-nested tables, or
// index-organised tables (not their overflow or mapping segments).
const char kTablesOracle8[] =
    "select TABLE_NAME, IOT_TYPE from user_tables where TEMPORARY='N' and NESTED='NO' and "
    "IOT_TYPE IS NULL OR IOT_TYPE='IOT'";

// Dictionary names are at most 128 bytes; the buffer leaves room to spare.
constexpr sb4 kNameSize = 256;

}  // namespace

ora_database::ora_database(const std::string& service_name)
    : udb_database(service_name, 1, true) {
  tk_trace(2, "ora_database::ctor(%s)", service_name.c_str());
  ora_engine& engine = ora_engine::instance();
  const ora_oci& oci = engine.oci();
  ora_stmt stmt;
  const bool oracle7 = engine.get_version() < oracle_version_8;
  stmt.prepare(oracle7 ? kTablesOracle7 : kTablesOracle8);

  char name[kNameSize] = {};
  OCIDefine* define = nullptr;
  engine.check_status(oci.OCIDefineByPos(stmt.handle(), &define, engine.error_handle(), 1, name,
                                         kNameSize, SQLT_STR, nullptr, nullptr, nullptr,
                                         OCI_DEFAULT));
  // The Oracle 8 query also selects IOT_TYPE (the WHERE clause needs it).
  // It is defined too, though unused, so every select-list item has a
  // place to go whatever a client does with items left undefined.
  char iot_type[kNameSize] = {};
  sb2 iot_type_indicator = 0;
  if (!oracle7) {
    OCIDefine* iot_define = nullptr;
    engine.check_status(oci.OCIDefineByPos(stmt.handle(), &iot_define, engine.error_handle(), 2,
                                           iot_type, kNameSize, SQLT_STR, &iot_type_indicator,
                                           nullptr, nullptr, OCI_DEFAULT));
  }
  if (stmt.execute(1) != OCI_NO_DATA) {
    tk_trace(1, "Find table '%s'", name);
    table_names_.emplace_back(name);
    // A failing fetch is raised like any other Oracle error: a list cut
    // short would make "every table" quietly mean some of them.
    for (;;) {
      const sword status = engine.check_status(
          oci.OCIStmtFetch(stmt.handle(), engine.error_handle(), 1, OCI_FETCH_NEXT, OCI_DEFAULT));
      if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO) break;
      tk_trace(1, "Find table '%s'", name);
      table_names_.emplace_back(name);
    }
  }
  tk_trace(2, "Tables count: %d", static_cast<int>(table_names_.size()));
}

ora_database::~ora_database() = default;

std::unique_ptr<udb_table> ora_database::create_table(const std::string&, const udb_schema&,
                                                      const udb_indexes&) {
  throw tk_mail_assertion(kLocation, 210);
}

std::unique_ptr<udb_table> ora_database::get_table(const std::string& name, int mode) {
  tk_trace(2, "ora_database::get_table(%s)", name.c_str());
  TK_ASSERT_AT(is_table_exist(name), kLocation, 190);
  return std::make_unique<ora_table>(name, relationships_, mode);
}
