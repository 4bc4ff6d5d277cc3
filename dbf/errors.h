// Failures of DBF tables and memo files, and the reporting interface for the
// ones that opening a table survives.
#pragma once

#include <string>

#include "tk/exceptions.h"

// The texts the DBF destination raises.
extern const char* const dbf_msg_not_dbf;          // "File does not comply with DBF format"
extern const char* const dbf_msg_corrupted;        // "DBF file is corrupted"
extern const char* const dbf_msg_memo_corrupted;   // "Memo file is corrupted"
extern const char* const dbf_msg_memo_read;        // "Failed to read MEMO field"
extern const char* const dbf_msg_no_memo;          // "Memo file not found"
extern const char* const dbf_msg_memo_unsupported; // "Unsupported memo file format"
extern const char* const dbf_msg_record_too_long;  // "Record is too long for a DBF file"
extern const char* const dbf_msg_number_too_long;  // "Number is too long for its field"
// Emptying a folder: followed by each file left and the system's reason.
extern const char* const dbf_msg_cannot_delete;    // "These table files could not be deleted"

// A table or memo file that cannot be read or written as asked: level 0, so
// the driver reports it for the one record or table and goes on.
class dbf_exception : public tk_exception {
 public:
  explicit dbf_exception(const std::string& message) : tk_exception(message, el_recoverable) {}
};

// The memo file of a table is missing.
class dbf_no_memo_exception : public dbf_exception {
 public:
  dbf_no_memo_exception() : dbf_exception(dbf_msg_no_memo) {}
};

// Where the DBF destination reports a failure it survives: opening a table
// whose memo file is missing reports dbf_no_memo_exception here and goes on
// without the memo file. The program's error handler implements it and
// registers itself with dbf_set_error_reporter for its lifetime.
class dbf_error_reporter {
 public:
  virtual ~dbf_error_reporter();
  // `table` is the table's name (its file name without folder and
  // extension). Returning lets the caller go on; an implementation may also
  // raise to end the run.
  virtual void report(const tk_exception& e, const std::string& table) = 0;
};

// Registers the process-wide reporter (nullptr clears it). Without one, a
// survived failure is only traced.
void dbf_set_error_reporter(dbf_error_reporter* reporter);
dbf_error_reporter* dbf_get_error_reporter();
