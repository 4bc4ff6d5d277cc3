// The Oracle session: the OCI environment, the logon, the two small queries
// the other Oracle classes need (row count, server version), and the one place
// where an OCI error status becomes an ora_exception.
#ifndef TARNWELL_ORA_SESSION_H
#define TARNWELL_ORA_SESSION_H

#include <cstdint>
#include <memory>
#include <string>

#include "oci/oci_api.h"
#include "ora/client_library.h"
#include "tk/error_messages.h"
#include "tk/exceptions.h"
#include "tk/single_instance.h"

class ora_database;

// The server version as major * 65,536 + minor * 256 + patch; 0 when it
// could not be read. The only test made on it is "below 8.0.0".
using oracle_version = uint32_t;
inline constexpr oracle_version oracle_version_8 = 0x80000;

// The Oracle errors that get a friendlier message than Oracle's own, in the
// form the error-message map loads.
inline constexpr int oracle_error_count = 12;
extern const tk_error_entry oracle_error_table[oracle_error_count];

// The text shown when the client library cannot be loaded.
extern const char ora_missing_client_message[];
// The text of a call the client answered with OCI_INVALID_HANDLE.
extern const char ora_invalid_handle_message[];

// The code an Oracle error carries: its ORA- number (the low 16 bits) over
// ora_error_code_base, e.g. 0x1003F9 for ORA-01017.
constexpr int32_t ora_error_code_base = 0x100000;
constexpr int32_t ora_error_number_mask = 0xFFFF;
constexpr int32_t ora_error_code(int32_t error_number) {
  return ora_error_code_base | (error_number & ora_error_number_mask);
}
constexpr int32_t ora_error_number(int32_t code) { return code & ora_error_number_mask; }

// An Oracle error: level 0, code ora_error_code(error number), the message
// being the text OCI returned for it.
class ora_exception : public tk_exception {
 public:
  ora_exception(int32_t error_number, std::string text);
};

// Reads the version from a v$version banner: the first space-separated word
// that starts with a digit and yields three numbers by "%d.%d.%d". 0 when no
// word does.
oracle_version ora_parse_version(const std::string& banner);

// Names put into SQL text. A dictionary name may itself hold quotes, so the
// quote character of the surrounding form is doubled:
//   ora_sql_literal("it's")    -> 'it''s'
//   ora_sql_identifier("a\"b") -> "a""b"
std::string ora_sql_literal(const std::string& text);
std::string ora_sql_identifier(const std::string& name);

class ora_engine : public tk_singleton<ora_engine> {
 public:
  ora_engine();
  ~ora_engine();

  // Logs on (logging off an earlier session first), pins the session
  // settings the program's reading relies on, and returns the catalog of the
  // user's tables, owned by the caller. The first call sets up OCI; a missing
  // client library, or an environment the client refuses (an invalid
  // NLS_LANG), raises tk_exception level 1, and the next call tries again.
  std::unique_ptr<ora_database> open_db(const std::string& service, const std::string& user,
                                        const std::string& password);

  // Ends the session of the last logon, if any (the catalog it returned
  // must be gone). A session that cannot end cleanly (the connection is
  // lost) is gone all the same: the error is traced, not raised.
  void log_off();

  // OCI_ERROR raises ora_exception with the error handle's first record,
  // OCI_INVALID_HANDLE a level-0 tk_exception (ora_invalid_handle_message);
  // every other status is returned unchanged.
  sword check_status(sword status);

  // SELECT COUNT(*) of a table of the logged-on user.
  int32_t get_records_cnt(const std::string& table_name);

  // The server's version, read from v$version once per logon.
  oracle_version get_version();

  // For the other classes of the Oracle source; valid once open_db has
  // initialized the session (before that, an internal error).
  const ora_oci& oci() const;
  OCIEnv* environment() const { return m_environment; }
  OCIError* error_handle() const { return m_error; }
  OCISvcCtx* service_context() const { return m_service_context; }

  bool is_initialized() const { return m_initialized; }
  const std::string& service_name() const { return m_service; }
  const std::string& user_name() const { return m_user; }

 private:
  void initialize();
  void pin_session_settings();

  bool m_initialized = false;
  std::string m_service;
  std::string m_user;
  // The password is not kept: nothing reads it after the logon.

  ora_oci* m_oci = nullptr;
  // Made by initialize and never freed: the client keeps its environment
  // until the process ends.
  OCIEnv* m_environment = nullptr;
  OCIError* m_error = nullptr;
  OCISvcCtx* m_service_context = nullptr;

  oracle_version m_version = 0;
  bool m_version_read = false;
};

#endif
