// Oracle services for tests, made with the stand-in's tool, and the tables
// a conversion wrote, read back with our own DBF reader.
#pragma once

#include <string>
#include <vector>

// Makes (or adds to) service `service` in the folder ORAEMU_HOME names:
// the user is created when missing and `sql` runs as that user. Fails the
// test when the tool refuses.
void make_service(const std::string& service, const std::string& user, const std::string& password,
                  const std::string& sql);

// Runs the stand-in's tool with these arguments; returns its exit status.
int oraemu_tool(const std::vector<std::string>& args);

// A DBF table as text: field names and every record's fields by to_string.
struct dbf_rows {
  std::vector<std::string> fields;
  std::vector<std::vector<std::string>> rows;
};
dbf_rows read_dbf(const std::string& folder, const std::string& table);

// The ".dbf" files of a folder, sorted, without the extension.
std::vector<std::string> dbf_files(const std::string& folder);
