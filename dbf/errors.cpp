#include "dbf/errors.h"

#include <atomic>

const char* const dbf_msg_not_dbf = "File does not comply with DBF format";
const char* const dbf_msg_corrupted = "DBF file is corrupted";
const char* const dbf_msg_memo_corrupted = "Memo file is corrupted";
const char* const dbf_msg_memo_read = "Failed to read MEMO field";
const char* const dbf_msg_no_memo = "Memo file not found";
const char* const dbf_msg_memo_unsupported = "Unsupported memo file format";
const char* const dbf_msg_record_too_long = "Record is too long for a DBF file";
const char* const dbf_msg_number_too_long = "Number is too long for its field";
const char* const dbf_msg_cannot_delete = "These table files could not be deleted";

namespace {
std::atomic<dbf_error_reporter*> g_reporter{nullptr};
}

dbf_error_reporter::~dbf_error_reporter() = default;

void dbf_set_error_reporter(dbf_error_reporter* reporter) { g_reporter.store(reporter); }

dbf_error_reporter* dbf_get_error_reporter() { return g_reporter.load(); }
