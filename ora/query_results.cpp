#include "ora/query_results.h"

#include <memory>

#include "ora/session.h"
#include "tk/exceptions.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "ora_qres";

namespace {

struct parameter_release {
  const ora_oci* oci;
  void operator()(OCIParam* parameter) const { oci->OCIDescriptorFree(parameter, OCI_DTYPE_PARAM); }
};

}  // namespace

ora_stmt::ora_stmt() : m_engine(ora_engine::instance()) {
  tk_trace(1, "ora_stmt::ctor");
  const ora_oci& oci = m_engine.oci();
  m_engine.check_status(oci.OCIHandleAlloc(m_engine.environment(),
                                           reinterpret_cast<void**>(&m_handle), OCI_HTYPE_STMT,
                                           0, nullptr));
}

ora_stmt::~ora_stmt() {
  tk_trace(1, "ora_stmt::dtor");
  if (m_handle) m_engine.oci().OCIHandleFree(m_handle, OCI_HTYPE_STMT);
}

void ora_stmt::prepare(const std::string& text) {
  m_engine.check_status(m_engine.oci().OCIStmtPrepare(
      m_handle, m_engine.error_handle(), reinterpret_cast<const OraText*>(text.c_str()),
      static_cast<ub4>(text.size()), OCI_NTV_SYNTAX, OCI_DEFAULT));
}

sword ora_stmt::execute(ub4 iterations) {
  return m_engine.check_status(m_engine.oci().OCIStmtExecute(
      m_engine.service_context(), m_handle, m_engine.error_handle(), iterations, 0, nullptr,
      nullptr, OCI_DEFAULT));
}

sword ora_stmt::fetch() {
  return m_engine.check_status(
      m_engine.oci().OCIStmtFetch(m_handle, m_engine.error_handle(), 1, OCI_FETCH_NEXT, OCI_DEFAULT));
}

ora_query_results::ora_query_results(const std::string& table_name) : udb_table(table_name) {
  tk_trace(1, "ora_query_results::ctor(2)");
}

ora_query_results::ora_query_results(uint32_t column_count, const std::string& statement_text)
    : udb_table(std::string()) {
  tk_trace(1, "ora_query_results::ctor(1)");
  initialize(column_count, statement_text);
}

ora_query_results::~ora_query_results() {
  tk_trace(1, "ora_query_results::dtor");
  // The record refers to nothing of the handlers, but goes first all the
  // same; the handlers release their defines before the statement goes.
  m_record.reset();
  m_handlers.clear();
}

void ora_query_results::initialize(uint32_t column_count, const std::string& statement_text,
                                   ub4 prefetch_rows, ub4 prefetch_memory) {
  tk_trace(2, "ora_query_results::initialize(%d, %s)", static_cast<int>(column_count),
           statement_text.c_str());
  TK_ASSERT_AT(!m_initialized, kLocation, 91);
  m_column_count = column_count;

  ora_engine& engine = ora_engine::instance();
  const ora_oci& oci = engine.oci();
  OCIError* error = engine.error_handle();

  // One statement serves both the describe and the rows: executed without
  // fetching, it describes its select list, and the buffers bound then
  // receive the rows of that same execution.
  m_stmt.prepare(statement_text);
  if (prefetch_rows > 0) {
    // An optimisation only: a client that refuses it still returns every row.
    oci.OCIAttrSet(m_stmt.handle(), OCI_HTYPE_STMT, &prefetch_rows, sizeof prefetch_rows,
                   OCI_ATTR_PREFETCH_ROWS, error);
    if (prefetch_memory > 0)
      oci.OCIAttrSet(m_stmt.handle(), OCI_HTYPE_STMT, &prefetch_memory, sizeof prefetch_memory,
                     OCI_ATTR_PREFETCH_MEMORY, error);
  }
  m_stmt.execute(0);

  m_handlers.reserve(column_count);
  for (uint32_t i = 1; i <= column_count; ++i) {
    OCIParam* parameter = nullptr;
    engine.check_status(oci.OCIParamGet(m_stmt.handle(), OCI_HTYPE_STMT, error,
                                        reinterpret_cast<void**>(&parameter), i));
    // The descriptor OCIParamGet allocates is the caller's to free (OCI
    // Programmer's Guide, OCIParamGet()); the handler reads it only while
    // it is made.
    const std::unique_ptr<OCIParam, parameter_release> held(parameter, parameter_release{&oci});
    ub2 data_type = 0;
    engine.check_status(
        oci.OCIAttrGet(parameter, OCI_DTYPE_PARAM, &data_type, nullptr, OCI_ATTR_DATA_TYPE, error));
    m_handlers.push_back(ora_type::gen_co_by_type(parameter, data_type));
    schema_.add(m_handlers.back()->make_ftd().release());
  }
  for (uint32_t i = 0; i < column_count; ++i) m_handlers[i]->define(m_stmt.handle(), i + 1);
  m_initialized = true;
}

sword ora_query_results::fetch_into_buffers() {
  TK_ASSERT_AT(m_initialized, kLocation, 78);
  m_fetched = true;
  return m_stmt.fetch();
}

bool ora_query_results::fetch_row() {
  tk_trace(1, "ora_query_results::is_eof");
  return fetch_into_buffers() != OCI_NO_DATA;
}

udb_record* ora_query_results::get_item() {
  tk_trace(1, "ora_query_results::get_item");
  if (!m_fetched) {
    tk_trace(1, "fetch wasn't called yet");
    if (fetch_into_buffers() == OCI_NO_DATA) return nullptr;
  }
  if (!m_record) m_record = std::make_unique<ora_record>(m_handlers);
  m_record->fill(m_handlers);
  m_fetched = false;
  return m_record.get();
}

void ora_query_results::append_record(const udb_record&) {
  tk_trace(1, "ora_query_results::append_record");
  throw tk_mail_assertion(kLocation, 50);
}
