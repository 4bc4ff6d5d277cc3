// The Oracle side of the conversion driver: the connection settings, the
// OCI session and the source database it opened. The driver
// (tarnwell_convertor, engine/converter.h) derives from it; its trace lines
// keep the class's earlier name, oracle_converter_impl.
#pragma once

#include <memory>
#include <string>

class ora_engine;
class tk_exception;
class udb_database;

// Whether `e` is an Oracle error after which the session is gone, so that
// nothing more can be read until the user logs on again.
bool is_connection_lost(const tk_exception& e);

class oracle_connection {
 public:
  oracle_connection();
  virtual ~oracle_connection();
  oracle_connection(const oracle_connection&) = delete;
  oracle_connection& operator=(const oracle_connection&) = delete;

  void set_oracle_params(const std::string& service, const std::string& user,
                         const std::string& password);

  // Drops the source database held so far, logs on with the stored service,
  // user and password and keeps the new source database. Errors of the
  // logon (ora_exception, or the level-1 error of a missing client library)
  // reach the caller; no source database is held then.
  udb_database& connect_oracle_server();

  // Drops the source database and logs off (a logon the user abandoned).
  void disconnect();

  // The source database of the last successful connection, or nullptr.
  udb_database* source() const { return source_.get(); }
  bool is_connected() const { return source_ != nullptr; }

  const std::string& service() const { return service_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // The wizard's connection page edits these fields directly.
  std::string& service() { return service_; }
  std::string& user() { return user_; }
  std::string& password() { return password_; }

 protected:
  std::unique_ptr<ora_engine> engine_;
  // Declared after the session, so it is destroyed first, while the session
  // it reads through still exists.
  std::unique_ptr<udb_database> source_;
  std::string service_;
  std::string user_;
  std::string password_;
};
