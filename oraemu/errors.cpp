#include "oraemu/errors.h"

#include <cstdio>
#include <utility>

namespace oraemu {

ora_error::ora_error(int code, std::string text) : code_(code), text_(std::move(text)) {
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", code_);
  full_ = prefix + text_;
}

namespace {

struct message {
  int code;
  const char* text;
};

// Texts exactly as the server sends them (without the "ORA-nnnnn: " prefix).
const message kMessages[] = {
    {1, "unique constraint violated"},
    {900, "invalid SQL statement"},
    {901, "invalid CREATE command"},
    {902, "invalid datatype"},
    {903, "invalid table name"},
    {904, "invalid identifier"},
    {905, "missing keyword"},
    {906, "missing left parenthesis"},
    {907, "missing right parenthesis"},
    {909, "invalid number of arguments"},
    {910, "specified length too long for its datatype"},
    {911, "invalid character"},
    {913, "too many values"},
    {917, "missing comma"},
    {918, "column ambiguously defined"},
    {920, "invalid relational operator"},
    {921, "unexpected end of SQL command"},
    {922, "missing or invalid option"},
    {923, "FROM keyword not found where expected"},
    {932, "inconsistent datatypes"},
    {933, "SQL command not properly ended"},
    {936, "missing expression"},
    {942, "table or view does not exist"},
    {947, "not enough values"},
    {955, "name is already used by an existing object"},
    {957, "duplicate column name"},
    {972, "identifier is too long"},
    {1002, "fetch out of sequence"},
    {1007, "variable not in select list"},
    {1008, "not all variables bound"},
    {1009, "missing mandatory parameter"},
    {1012, "not logged on"},
    {1017, "invalid username/password; logon denied"},
    {1400, "cannot insert NULL"},
    {1403, "no data found"},
    {1405, "fetched column value is NULL"},
    {1406, "fetched column value was truncated"},
    {1408, "such column list already indexed"},
    {1410, "invalid ROWID"},
    {1418, "specified index does not exist"},
    {1426, "numeric overflow"},
    {1438, "value larger than specified precision allowed for this column"},
    {1455, "converting column overflows integer datatype"},
    {1465, "invalid hex number"},
    {1722, "invalid number"},
    {1727, "numeric precision specifier is out of range (1 to 38)"},
    {1728, "numeric scale specifier is out of range (-84 to 127)"},
    {1740, "missing double quote in identifier"},
    {1741, "illegal zero-length identifier"},
    {1754, "a table may contain only one column of type LONG"},
    {1756, "quoted string not properly terminated"},
    {1821, "date format not recognized"},
    {1830, "date format picture ends before converting entire input string"},
    {1841, "(full) year must be between -4713 and +9999, and not be 0"},
    {1843, "not a valid month"},
    {1847, "day of month must be between 1 and last day of month"},
    {1849, "hour must be between 1 and 12"},
    {1850, "hour must be between 0 and 23"},
    {1851, "minute must be between 0 and 59"},
    {1852, "seconds must be between 0 and 59"},
    {1858, "a non-numeric character was found where a numeric was expected"},
    {1861, "literal does not match format string"},
    {1867, "the interval is invalid"},
    {1873, "the leading precision of the interval is too small"},
    {1882, "timezone region not found"},
    {1918, "user does not exist"},
    {1920, "user name conflicts with another user or role name"},
    {2260, "table can have only one primary key"},
    {2261, "such unique or primary key already exists in the table"},
    {2264, "name already used by an existing constraint"},
    {2270, "no matching unique or primary key for this column-list"},
    {2429, "cannot drop index used for enforcement of unique/primary key"},
    {2437, "cannot validate - primary key violated"},
    {2443, "Cannot drop constraint  - nonexistent constraint"},
    {2449, "unique/primary keys in table referenced by foreign keys"},
    {3001, "unimplemented feature"},
    {3113, "end-of-file on communication channel"},
    {3114, "not connected to ORACLE"},
    {3127, "no new operations allowed until the active operation ends"},
    {3135, "connection lost contact"},
    {12154, "TNS:could not resolve the connect identifier specified"},
    {12162, "TNS:net service name is incorrectly specified"},
    {12500, "TNS:listener failed to start a dedicated server process"},
    {12505, "TNS:listener does not currently know of SID given in connect descriptor"},
    {12514, "TNS:listener does not currently know of service requested in connect descriptor"},
    {12541, "TNS:no listener"},
    {12545, "Connect failed because target host or object does not exist"},
    {12705, "Cannot access NLS data files or invalid environment specified"},
    {12899, "value too large for column"},
    {22275, "invalid LOB locator specified"},
    {22289, "cannot perform FILE READ operation on an unopened file or LOB"},
    {24315, "illegal attribute type"},
    {24333, "zero iteration count"},
    {24334, "no descriptor for this position"},
    {24337, "statement handle not prepared"},
    {24338, "statement handle not executed"},
    {24373, "invalid length specified for statement"},
    {24374, "define not done before fetch or execute and fetch"},
    {24391, "invalid fetch operation under the current statement"},
    {24801, "illegal parameter value in OCI lob function"},
    {25175, "no PRIMARY KEY constraint found"},
    {25191, "cannot reference overflow table of an index-organized table"},
    {28000, "the account is locked"},
};

}  // namespace

std::string ora_text(int code) {
  for (const message& m : kMessages)
    if (m.code == code) return m.text;
  char buf[64];
  std::snprintf(buf, sizeof buf, "Message %d not found;  product=RDBMS; facility=ORA", code);
  return buf;
}

void raise(int code) { throw ora_error(code, ora_text(code)); }

void raise(int code, std::string text) { throw ora_error(code, std::move(text)); }

std::string quote_ident(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

void raise_invalid_identifier(std::string_view name) {
  throw ora_error(904, std::string(name) + ": invalid identifier");
}

}  // namespace oraemu
