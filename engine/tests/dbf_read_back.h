// The tables a conversion wrote, read back with our own DBF reader, for the
// engine's and the agent's tests.
#pragma once

#include <string>
#include <vector>

// A DBF table as text: field names and every record's fields by to_string.
struct dbf_rows {
  std::vector<std::string> fields;
  std::vector<std::vector<std::string>> rows;
};
dbf_rows read_dbf(const std::string& folder, const std::string& table);

// The ".dbf" files of a folder, sorted, without the extension.
std::vector<std::string> dbf_files(const std::string& folder);
