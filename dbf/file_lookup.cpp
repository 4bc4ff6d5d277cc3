#include "dbf/file_lookup.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "tk/strings.h"
#include "tk/system.h"

namespace {

bool is_file(const std::string& path) { return tk_entry_of(path) == tk_entry_kind::file; }

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return tk_is_path_separator(folder.back()) ? folder + name : folder + "/" + name;
}

std::string_view stem_part(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string_view ext_part(std::string_view name) { return name.substr(stem_part(name).size()); }

// The case an extension is written in: 0 lower, 1 upper, 2 mixed or none.
int letter_case(std::string_view ext) {
  bool lower = false, upper = false;
  for (char c : ext) {
    lower = lower || std::islower(static_cast<unsigned char>(c));
    upper = upper || std::isupper(static_cast<unsigned char>(c));
  }
  return lower == upper ? 2 : upper ? 1 : 0;
}

// How closely the companion file name `companion` is spelled like the table
// file name `table` (both already equal ignoring case, up to extensions).
int closeness(std::string_view table, std::string_view companion) {
  constexpr int same_stem = 2, same_extension_case = 1;
  int score = 0;
  if (stem_part(table) == stem_part(companion)) score += same_stem;
  if (letter_case(ext_part(table)) == letter_case(ext_part(companion))) score += same_extension_case;
  return score;
}

// The table file, among `tables`, that `companion` belongs to: the closest,
// the first in byte order among equals. Every table asking gets the same
// answer, so no companion belongs to two tables.
const std::string* owner_of(const std::string& companion, const std::vector<std::string>& tables) {
  const std::string* best = nullptr;
  int best_score = -1;
  for (const std::string& t : tables) {
    const int score = closeness(t, companion);
    if (score > best_score || (score == best_score && t < *best)) {
      best = &t;
      best_score = score;
    }
  }
  return best;
}

}  // namespace

std::vector<std::string> dbf_matching_files(const std::string& folder,
                                            const std::string& file_name) {
  std::vector<std::string> names;
  std::vector<std::string> entries;
  tk_list_folder(folder, entries);  // a folder read part-way offers what it gave
  for (std::string& entry : entries) {
    if (tk_iequals(entry, file_name) && is_file(join(folder, entry))) names.push_back(std::move(entry));
  }
  // The folder's order is the file system's: rank the names so that every
  // look-up answers the same file.
  const std::string_view wanted_stem = stem_part(file_name);
  auto rank = [&](const std::string& n) {
    return n == file_name ? 0 : stem_part(n) == wanted_stem ? 1 : 2;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a < b;
  });
  std::vector<std::string> found;
  found.reserve(names.size());
  for (const std::string& n : names) found.push_back(join(folder, n));
  return found;
}

std::string dbf_resolve_file(const std::string& folder, const std::string& file_name) {
  const std::string exact = join(folder, file_name);
  if (is_file(exact)) return exact;
  std::vector<std::string> found = dbf_matching_files(folder, file_name);
  return found.empty() ? exact : found.front();
}

std::vector<std::string> dbf_companion_files(const std::string& path, const std::string& ext) {
  const std::string folder = dbf_folder_of(path);
  const std::string table = dbf_name_of(path);
  const std::string wanted = std::string(stem_part(table)) + "." + ext;
  std::vector<std::string> tables;
  for (const std::string& t : dbf_matching_files(folder, table)) tables.push_back(dbf_name_of(t));
  if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);

  std::vector<std::string> found;
  for (std::string& candidate : dbf_matching_files(folder, wanted)) {
    const std::string* owner = owner_of(dbf_name_of(candidate), tables);
    if (owner != nullptr && *owner == table) found.push_back(std::move(candidate));
  }
  std::stable_sort(found.begin(), found.end(), [&](const std::string& a, const std::string& b) {
    return closeness(table, dbf_name_of(a)) > closeness(table, dbf_name_of(b));
  });
  return found;
}

std::string dbf_folder_of(const std::string& path) {
  const std::size_t slash = tk_last_separator(path);
  if (slash == std::string::npos) return ".";
  // A top folder keeps its separator ("/", "C:\\").
  return slash == 0 || (slash == 2 && path[1] == ':') ? path.substr(0, slash + 1) : path.substr(0, slash);
}

std::string dbf_name_of(const std::string& path) {
  const std::size_t slash = tk_last_separator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dbf_stem_of(const std::string& path) { return std::string(stem_part(dbf_name_of(path))); }

std::string dbf_sibling_file(const std::string& path, const std::string& ext) {
  const std::vector<std::string> found = dbf_companion_files(path, ext);
  if (!found.empty()) return found.front();
  return join(dbf_folder_of(path), dbf_stem_of(path) + "." + ext);
}
