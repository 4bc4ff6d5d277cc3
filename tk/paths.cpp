#include "tk/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stack>

#include "tk/exceptions.h"
#include "tk/strings.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "tk_fname";
// tk_module_path came over from the general utilities and keeps their source
// name in its code.
constexpr char kUtilitiesLocation[] = "tk_utils";

namespace {

constexpr char kSep = '/';

bool is_sep(char c) { return c == '/'; }

// The current directory, or an empty text when it cannot be had.
std::string current_dir() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Makes path absolute against the current directory and resolves "." and
// ".." in the text, the way the path exists or not. A trailing separator is
// kept. Empty result when that is not possible within PATH_MAX.
std::string make_absolute(const std::string& path) {
  if (path.empty()) return std::string();
  std::string whole;
  if (is_sep(path[0])) {
    whole = path;
  } else {
    whole = current_dir();
    if (whole.empty()) return std::string();
    whole += kSep;
    whole += path;
  }
  std::vector<std::string_view> parts;
  const std::string_view text(whole);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_sep(text[end])) ++end;
    const std::string_view part = text.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const auto& part : parts) {
    result += kSep;
    result += part;
  }
  if (result.empty() || is_sep(whole.back())) result += kSep;
  if (result.size() >= PATH_MAX) return std::string();
  return result;
}

bool wildcard_match(const char* pattern, const char* name) {
  // Classic backtracking over the last '*': linear for the patterns used
  // here, never recursive.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' ||
               (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                std::tolower(static_cast<unsigned char>(*name)))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

}  // namespace

tk_fname::tk_fname(const char* path) {
  TK_ASSERT_AT(path != nullptr, kLocation, 28);
  const std::string full = make_absolute(path);
  TK_ASSERT_AT(!full.empty(), kLocation, 36);
  const std::size_t slash = full.rfind(kSep);  // there is always one
  m_dir = full.substr(0, slash + 1);
  const std::string last = full.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string::npos) {
    m_name = last;
  } else {
    m_name = last.substr(0, dot);
    m_ext = last.substr(dot);
  }
}

void tk_fname::set_ext(const std::string& ext) {
  m_ext = (ext.empty() || ext[0] == '.') ? ext : "." + ext;
}

tk_temp_chdir::tk_temp_chdir(const std::string& path) {
  m_previous = current_dir();
  if (m_previous.empty()) return;
  const std::string target = path.empty() ? tk_module_dir() : path;
  m_ok = chdir(target.c_str()) == 0;
}

tk_temp_chdir::~tk_temp_chdir() {
  if (m_ok && chdir(m_previous.c_str()) != 0) {
    tk_trace(2, "tk_temp_chdir: cannot return to %s", m_previous.c_str());
  }
}

bool tk_temp_chdir::find_files(const std::string& pattern, std::vector<std::string>& names) {
  tk_trace(2, "tk_temp_chdir::find_files(%s)", pattern.c_str());
  names.clear();
  std::string folder = ".";
  std::string mask = pattern;
  const std::size_t slash = pattern.rfind(kSep);
  if (slash != std::string::npos) {
    folder = slash == 0 ? std::string(1, kSep) : pattern.substr(0, slash);
    mask = pattern.substr(slash + 1);
  }

  DIR* dir = opendir(folder.c_str());
  bool complete = false;
  if (dir) {
    for (;;) {
      errno = 0;
      const dirent* entry = readdir(dir);
      if (!entry) {
        complete = errno == 0;
        break;
      }
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (wildcard_match(mask.c_str(), name)) names.emplace_back(name);
    }
    closedir(dir);
  }
  if (names.empty() && (complete || !dir)) {
    tk_trace(2, "No files found");
    return false;
  }
  // The order of a directory listing is the file system's; sort it so the
  // tables of a folder always come in the same order.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const int c = tk_stricmp(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  for (const auto& name : names) tk_trace(2, "Found file: %s", name.c_str());
  if (complete) {
    tk_trace(2, "No more files");
    return true;
  }
  tk_trace(2, "Couldn't find next file");
  return false;
}

bool tk_is_file_exist(const std::string& name, int access) {
  tk_trace(1, "tk_is_file_exist(%s)", name.c_str());
  const int fd = open(name.c_str(), (access == tk_access_read_write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  bool file = false;
  if (fd >= 0) {
    struct stat st;
    file = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
  }
  if (!file) tk_trace(1, "File not exists!");
  return file;
}

bool tk_is_folder(const std::string& path) {
  tk_trace(1, "tk_is_path_exist(%s)", path.c_str());
  // "Could the current directory change there": a folder we may search. The
  // test is made without changing the process-wide current directory.
  const std::string target = path.empty() ? tk_module_dir() : path;
  struct stat st;
  return stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         faccessat(AT_FDCWD, target.c_str(), X_OK, AT_EACCESS) == 0;
}

namespace {

std::string without_trailing_sep(std::string path) {
  if (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

}  // namespace

std::string tk_normal_path(const std::string& path) {
  const std::string normal = without_trailing_sep(tk_fname(path).full_path());
  return normal.empty() ? std::string(1, kSep) : normal;
}

void tk_create_folders(const std::string& path) {
  tk_trace(2, "common_create_path(%s)", path.c_str());
  if (tk_is_folder(path)) return;

  tk_fname level(tk_normal_path(path));
  std::stack<std::string> missing;
  for (;;) {
    tk_trace(1, "Store level '%s'", level.name().c_str());
    const std::string parent = level.folder_path();
    tk_trace(1, "Drivepath=%s", parent.c_str());
    if (tk_is_folder(parent)) break;
    if (level.name().empty() && level.ext().empty()) {
      throw tk_exception("The program cannot resolve the path specified", el_serious);
    }
    missing.push(level.name() + level.ext());
    const std::string up = without_trailing_sep(parent);
    if (up.empty()) {  // the root itself is not reachable
      throw tk_exception("The program cannot resolve the path specified", el_serious);
    }
    level = tk_fname(up);
  }

  std::string level_path = level.full_path();
  for (;;) {
    tk_trace(1, "tmp_path=%s", level_path.c_str());
    if (mkdir(level_path.c_str(), 0777) != 0) throw tk_exception_ex();
    if (missing.empty()) return;
    level_path += kSep;
    level_path += missing.top();
    missing.pop();
  }
}

std::string tk_module_path() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  TK_ASSERT_AT(n > 0 && static_cast<std::size_t>(n) < sizeof buffer - 1, kUtilitiesLocation, 82);
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string tk_module_dir() { return tk_fname(tk_module_path()).folder_path(); }
