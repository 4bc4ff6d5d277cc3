#include "engine/oracle_connection.h"

#include <algorithm>
#include <iterator>

#include "ora/catalog.h"
#include "ora/session.h"
#include "tk/trace_log.h"

namespace {

// The Oracle errors that end the session, as Oracle's error messages
// reference describes them (Database Error Messages, the ORA- chapters).
constexpr int32_t connection_lost_errors[] = {
    28,     // your session has been killed
    1012,   // not logged on
    1089,   // immediate shutdown or close in progress
    1092,   // ORACLE instance terminated. Disconnection forced
    2396,   // exceeded maximum idle time, please connect again
    3113,   // end-of-file on communication channel
    3114,   // not connected to ORACLE
    3135,   // connection lost contact
    12537,  // TNS:connection closed
    12547,  // TNS:lost contact
    12570,  // TNS:packet reader failure
    12571,  // TNS:packet writer failure
};

}  // namespace

bool is_connection_lost(const tk_exception& e) {
  if (dynamic_cast<const ora_exception*>(&e) == nullptr) return false;
  const int32_t number = ora_error_number(e.code());
  return std::find(std::begin(connection_lost_errors), std::end(connection_lost_errors), number) !=
         std::end(connection_lost_errors);
}

oracle_connection::oracle_connection() : engine_(std::make_unique<ora_engine>()) {
  tk_trace(2, "oracle_converter_impl::ctor");
}

oracle_connection::~oracle_connection() {
  tk_trace(2, "oracle_converter_impl::dtor");
  source_.reset();
  // The password was held for new logons during the run only; its
  // characters do not outlive it in released memory.
  volatile char* p = password_.data();
  for (std::size_t i = 0; i < password_.size(); ++i) p[i] = '\0';
}

void oracle_connection::set_oracle_params(const std::string& service, const std::string& user,
                                          const std::string& password) {
  service_ = service;
  user_ = user;
  password_ = password;
}

udb_database& oracle_connection::connect_oracle_server() {
  tk_trace(2, "oracle_converter_impl::connect_oracle_server");
  // Dropped first: a failed logon leaves no source database held.
  source_.reset();
  source_ = engine_->open_db(service_, user_, password_);
  return *source_;
}

void oracle_connection::disconnect() {
  tk_trace(2, "oracle_converter_impl::disconnect");
  source_.reset();
  engine_->log_off();
}
