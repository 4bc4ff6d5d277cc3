#include "dbf/file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "tk/strings.h"

namespace {

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::vector<std::string> dbf_matching_files(const std::string& folder,
                                            const std::string& file_name) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = readdir(dir)) {
    if (!tk_iequals(entry->d_name, file_name)) continue;
    std::string path = join(folder, entry->d_name);
    if (!is_file(path)) continue;
    if (file_name == entry->d_name)
      found.insert(found.begin(), std::move(path));
    else
      found.push_back(std::move(path));
  }
  closedir(dir);
  return found;
}

std::string dbf_resolve_file(const std::string& folder, const std::string& file_name) {
  const std::string exact = join(folder, file_name);
  if (is_file(exact)) return exact;
  std::vector<std::string> found = dbf_matching_files(folder, file_name);
  return found.empty() ? exact : found.front();
}

std::string dbf_folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string dbf_name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string dbf_stem_of(const std::string& path) {
  std::string name = dbf_name_of(path);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return name;
}

std::string dbf_sibling_file(const std::string& path, const std::string& ext) {
  return dbf_resolve_file(dbf_folder_of(path), dbf_stem_of(path) + "." + ext);
}
