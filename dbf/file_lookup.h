// Finding a table's files in its folder. Windows matches file names without
// regard to case; on other systems a folder may hold "Orders.DBF" and its
// "ORDERS.DBT", so look-ups compare names ignoring case. Such a folder may
// also hold two tables that differ only in case ("EMP.dbf" and "emp.dbf"),
// each with its own memo file: a companion file belongs to the one table
// whose name it spells most closely, never to every case variant.
#pragma once

#include <string>
#include <vector>

// The paths of the files in `folder` whose name equals `file_name` ignoring
// case: the exact spelling first, then those with the same stem spelled
// exactly, then the others in byte order.
std::vector<std::string> dbf_matching_files(const std::string& folder, const std::string& file_name);

// The existing file `folder`/`file_name` (in any case, ranked as above), or
// folder/file_name as given when there is none.
std::string dbf_resolve_file(const std::string& folder, const std::string& file_name);

// The companion files of the table file `path` with the extension `ext` (no
// dot): the files whose stem equals the table's ignoring case and that
// belong to this table file rather than to a case variant of it beside it
// (same stem spelled exactly counts most, then an extension of the same
// case, then byte order). The closest first.
std::vector<std::string> dbf_companion_files(const std::string& path, const std::string& ext);

// The table file's companion with the extension `ext`: the closest of
// dbf_companion_files, or the path with the table's own stem when there is
// none.
std::string dbf_sibling_file(const std::string& path, const std::string& ext);

// The folder part of a path (without the trailing separator; "." when none)
// and the name part.
std::string dbf_folder_of(const std::string& path);
std::string dbf_name_of(const std::string& path);
// The name part without its extension.
std::string dbf_stem_of(const std::string& path);
