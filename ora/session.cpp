#include "ora/session.h"

#include <cstdio>
#include <vector>

#include "ora/catalog.h"
#include "ora/query_results.h"
#include "tk/strings.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "ora_engi";

const tk_error_entry oracle_error_table[oracle_error_count] = {
    {ora_error_code(1),
     "Duplicate field values being used for an unique index were found.\n"
     "See 'Troubleshooting' article of the product documentation\nfor solution."},
    {ora_error_code(1017), "Invalid user name or password."},
    {ora_error_code(1658),
     "Not enough free contiguous space in the tablespace to create the object.\n"
     "Use ALTER TABLESPACE ADD DATAFILE to add additional space to the tablespace."},
    {ora_error_code(1950), "User does not have the necessary privileges to create tables."},
    {ora_error_code(2298),
     "There are orphaned records that prevent from creating foreign key. For more\n"
     "information see Troubleshooting article of the product documentation."},
    {ora_error_code(12154),
     "Oracle data source does not exist. Check to verify the correct name was given."},
    {ora_error_code(12500),
     "ORA-12500: the listener could not start a server process. For more information\n"
     "see Troubleshooting article of the product documentation."},
    {ora_error_code(12505),
     "ORA-12505: the program could not resolve service name. For more information\n"
     "see Troubleshooting article of the product documentation."},
    {ora_error_code(12514),
     "Cannot resolve Oracle service name. Check to verify the correct name was given.\n"},
    {ora_error_code(12541),
     "ORA-12541: no listener. For more information see Troubleshooting\n"
     "article of the product documentation."},
    {ora_error_code(12545),
     "ORA-12545: connect failed because target host or object does not exist.\n"
     "For more information see Troubleshooting article of the product documentation."},
    {ora_error_code(28000),
     "Wrong password was entered the maximum number of times or\n"
     "the DBA has locked the account."},
};

const char ora_invalid_handle_message[] =
    "The Oracle client refused a handle as invalid (OCI_INVALID_HANDLE).";

const char ora_missing_client_message[] =
    "The Oracle client and networking components were not found.\n"
    "These components are supplied by the Oracle Corporation and\n"
    "are part of the Oracle Version 7.3.4 (or later) client\n"
    "software installation. You will be unable to use this program\n"
    "until these components have been installed.";

namespace {

// The size of the text buffer OCIErrorGet fills.
constexpr ub4 kErrorTextSize = 512;
// v$version banners are short, but the column is defined generously.
constexpr sb4 kBannerSize = 65536;

// The client's character sets: 0 and 0 let NLS_LANG and NLS_NCHAR decide,
// as a client does when nothing else is asked of it.
constexpr ub2 kClientCharset = 0;
constexpr ub2 kClientNationalCharset = 0;

// Set at every logon, so that no user setting changes a value as it
// travels. Numbers are fetched as text and read with "." as the decimal
// point, while a client's NLS_LANG territory (GERMANY, FRANCE, ...) would
// have the server send ",". Dates travel as the 7-byte DATE, not as text,
// so no date format needs pinning.
const char* const kSessionSettings[] = {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'"};

// The first error record of a handle, without its line end; "" when none.
std::string handle_error_text(const ora_oci& oci, void* handle, ub4 type) {
  sb4 error_number = 0;
  OraText text[kErrorTextSize] = {};
  if (oci.OCIErrorGet(handle, 1, nullptr, &error_number, text, kErrorTextSize, type) != OCI_SUCCESS)
    return std::string();
  text[kErrorTextSize - 1] = 0;
  std::string out(reinterpret_cast<const char*>(text));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string client_start_message(const std::string& reason, sword status) {
  std::string message = "The Oracle client could not set up its environment";
  message += reason.empty() ? " (status " + std::to_string(status) + ")." : ": " + reason;
  message += "\nCheck NLS_LANG and the client's installation.";
  return message;
}

const OraText* ora_text(const std::string& s) {
  return reinterpret_cast<const OraText*>(s.c_str());
}

std::string quoted(const std::string& text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  out += quote;
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

}  // namespace

ora_exception::ora_exception(int32_t error_number, std::string text)
    : tk_exception(std::move(text), ora_error_code(error_number), el_recoverable) {
  tk_trace(2, "ora_exception::ctor");
}

std::string ora_sql_literal(const std::string& text) { return quoted(text, '\''); }
std::string ora_sql_identifier(const std::string& name) { return quoted(name, '"'); }

oracle_version ora_parse_version(const std::string& banner) {
  for (const std::string& word : tk_split(banner, ' ')) {
    if (word.empty() || word[0] < '0' || word[0] > '9') continue;
    int major = 0, minor = 0, patch = 0;
    if (std::sscanf(word.c_str(), "%d.%d.%d", &major, &minor, &patch) != 3) continue;
    tk_trace(1, "Got Oracle version: %d,%d,%d", major, minor, patch);
    return static_cast<oracle_version>(major) * 65536u + static_cast<oracle_version>(minor) * 256u +
           static_cast<oracle_version>(patch);
  }
  return 0;
}

ora_engine::ora_engine() { tk_trace(2, "ora_engine::ctor"); }

ora_engine::~ora_engine() {
  tk_trace(2, "ora_engine::dtor");
  if (!m_initialized) return;
  // A destructor cannot pass an Oracle error on; the trace keeps it.
  try {
    if (m_service_context) check_status(m_oci->OCILogoff(m_service_context, m_error));
  } catch (const tk_exception& e) {
    tk_trace(2, "%s", e.what());
  }
  m_service_context = nullptr;
  try {
    check_status(m_oci->OCIHandleFree(m_error, OCI_HTYPE_ERROR));
  } catch (const tk_exception& e) {
    tk_trace(2, "%s", e.what());
  }
}

sword ora_engine::check_status(sword status) {
  if (status == OCI_INVALID_HANDLE) throw tk_exception(ora_invalid_handle_message, el_recoverable);
  if (status != OCI_ERROR) return status;
  sb4 error_number = 0;
  OraText text[kErrorTextSize] = {};
  m_oci->OCIErrorGet(m_error, 1, nullptr, &error_number, text, kErrorTextSize, OCI_HTYPE_ERROR);
  text[kErrorTextSize - 1] = 0;
  throw ora_exception(error_number, reinterpret_cast<const char*>(text));
}

const ora_oci& ora_engine::oci() const {
  if (!m_oci) throw tk_mail_assertion(kLocation, 60);
  return *m_oci;
}

void ora_engine::initialize() {
  tk_trace(2, "ora_engine::initialize");
  std::string library;
  std::string detail;
  ora_oci* oci = ora_find_client(&library, &detail);
  if (!oci) {
    tk_exception missing(ora_missing_client_message, el_serious);
    missing.set_detail(detail);
    throw missing;
  }
  tk_trace(2, "Oracle client library: %s", library.c_str());

  OCIEnv* environment = nullptr;
  const sword created =
      oci->OCIEnvNlsCreate(&environment, OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr,
                           nullptr, 0, nullptr, kClientCharset, kClientNationalCharset);
  if (created != OCI_SUCCESS && created != OCI_SUCCESS_WITH_INFO) {
    // A client that refuses its environment (an invalid NLS_LANG, missing
    // NLS data) may still hand out the handle, holding the reason.
    std::string reason = environment ? handle_error_text(*oci, environment, OCI_HTYPE_ENV) : "";
    if (environment) oci->OCIHandleFree(environment, OCI_HTYPE_ENV);
    throw tk_exception(client_start_message(reason, created), el_serious);
  }
  OCIError* error = nullptr;
  const sword allocated = oci->OCIHandleAlloc(environment, reinterpret_cast<void**>(&error),
                                              OCI_HTYPE_ERROR, 0, nullptr);
  if (allocated != OCI_SUCCESS) {
    std::string reason = handle_error_text(*oci, environment, OCI_HTYPE_ENV);
    oci->OCIHandleFree(environment, OCI_HTYPE_ENV);
    throw tk_exception(client_start_message(reason, allocated), el_serious);
  }
  m_oci = oci;
  m_environment = environment;
  m_error = error;
  m_initialized = true;
}

void ora_engine::pin_session_settings() {
  for (const char* statement : kSessionSettings) {
    ora_stmt stmt;
    stmt.prepare(statement);
    stmt.execute(1);
  }
}

std::unique_ptr<ora_database> ora_engine::open_db(const std::string& service,
                                                  const std::string& user,
                                                  const std::string& password) {
  // The password never reaches the log: only whether one was given.
  tk_trace(2, "ora_engine::open_db( %s, %s, %s )", service.c_str(), user.c_str(),
           password.empty() ? "" : "***");
  if (!m_initialized) initialize();

  log_off();

  OCISvcCtx* context = nullptr;
  check_status(m_oci->OCILogon(m_environment, m_error, &context, ora_text(user),
                               static_cast<ub4>(user.size()), ora_text(password),
                               static_cast<ub4>(password.size()), ora_text(service),
                               static_cast<ub4>(service.size())));
  m_service_context = context;
  pin_session_settings();
  tk_trace(1, "The connection has been established");
  m_service = service;
  m_user = user;
  return std::make_unique<ora_database>(service);
}

void ora_engine::log_off() {
  m_version_read = false;
  if (!m_service_context) return;
  tk_trace(2, "ora_engine::log_off");
  OCISvcCtx* old = m_service_context;
  m_service_context = nullptr;
  // After a lost connection the old session cannot end cleanly (OCI
  // answers ORA-03114 and the like); it is gone either way, and a new
  // logon must not fail for it.
  try {
    check_status(m_oci->OCILogoff(old, m_error));
  } catch (const ora_exception& e) {
    tk_trace(2, "%s", e.what());
  }
}

int32_t ora_engine::get_records_cnt(const std::string& table_name) {
  tk_trace(2, "ora_engine::get_records_cnt(%s)", table_name.c_str());
  TK_ASSERT_AT(m_service_context != nullptr, kLocation, 265);
  ora_stmt stmt;
  stmt.prepare("SELECT COUNT(*) FROM " + ora_sql_identifier(table_name));
  sb4 count = 0;
  OCIDefine* define = nullptr;
  check_status(m_oci->OCIDefineByPos(stmt.handle(), &define, m_error, 1, &count, sizeof count,
                                     SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT));
  TK_ASSERT_AT(stmt.execute(1) != OCI_NO_DATA, kLocation, 282);
  return count;
}

oracle_version ora_engine::get_version() {
  tk_trace(2, "ora_engine::get_version");
  TK_ASSERT_AT(m_service_context != nullptr, kLocation, 145);
  if (m_version_read) return m_version;

  ora_stmt stmt;
  stmt.prepare("select * from v$version");
  std::vector<char> banner(kBannerSize, '\0');
  OCIDefine* define = nullptr;
  check_status(m_oci->OCIDefineByPos(stmt.handle(), &define, m_error, 1, banner.data(), kBannerSize,
                                     SQLT_STR, nullptr, nullptr, nullptr, OCI_DEFAULT));
  TK_ASSERT_AT(stmt.execute(1) != OCI_NO_DATA, kLocation, 163);
  banner.back() = '\0';
  tk_trace(1, "Got versioned string:\n%s", banner.data());
  m_version = ora_parse_version(banner.data());
  m_version_read = true;
  return m_version;
}
