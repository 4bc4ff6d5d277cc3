#include "engine/oracle_connection.h"

#include "ora/catalog.h"
#include "ora/session.h"
#include "tk/trace_log.h"

oracle_connection::oracle_connection() : engine_(std::make_unique<ora_engine>()) {
  tk_trace(2, "oracle_converter_impl::ctor");
}

oracle_connection::~oracle_connection() {
  tk_trace(2, "oracle_converter_impl::dtor");
  source_.reset();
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
