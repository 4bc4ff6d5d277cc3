// Finding a table's files in its folder. Windows matches file names without
// regard to case; on other systems a folder may hold "Orders.DBF" and its
// "ORDERS.DBT", so look-ups compare names ignoring case.
#pragma once

#include <string>
#include <vector>

// The paths of the files in `folder` whose name equals `file_name` ignoring
// case, the exact spelling first.
std::vector<std::string> dbf_matching_files(const std::string& folder, const std::string& file_name);

// The existing file `folder`/`file_name` (in any case), or folder/file_name
// as given when there is none.
std::string dbf_resolve_file(const std::string& folder, const std::string& file_name);

// The file beside `path` with the same base name and the extension `ext`
// (no dot), resolved as dbf_resolve_file does.
std::string dbf_sibling_file(const std::string& path, const std::string& ext);

// The folder part of a path (without the trailing separator; "." when none)
// and the name part.
std::string dbf_folder_of(const std::string& path);
std::string dbf_name_of(const std::string& path);
// The name part without its extension.
std::string dbf_stem_of(const std::string& path);
