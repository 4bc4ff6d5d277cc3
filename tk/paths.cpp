#include "tk/paths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stack>

#include "tk/exceptions.h"
#include "tk/strings.h"
#include "tk/system.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "tk_fname";
// tk_module_path came over from the general utilities and keeps their source
// name in its code.
constexpr char kUtilitiesLocation[] = "tk_utils";

namespace {

#ifdef _WIN32
constexpr char kSep = '\\';
// The longest path the wide-character calls take.
constexpr std::size_t kMaxPath = 32767;
#else
constexpr char kSep = '/';
constexpr std::size_t kMaxPath = PATH_MAX;
#endif

bool is_sep(char c) { return tk_is_path_separator(c); }

// The current directory, or an empty text when it cannot be had.
std::string current_dir() {
#ifdef _WIN32
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return std::string();
  std::wstring buffer(length, L'\0');
  const DWORD written = GetCurrentDirectoryW(length, buffer.data());
  if (written == 0 || written >= length) return std::string();
  buffer.resize(written);
  return tk_from_wide(buffer);
#else
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
#endif
}

bool change_dir(const std::string& path) {
#ifdef _WIN32
  return SetCurrentDirectoryW(tk_to_wide(path).c_str()) != 0;
#else
  return chdir(path.c_str()) == 0;
#endif
}

// The part of a path that names its root, and the rest. On Windows the root
// is a drive ("C:") or a share ("\\server\share"), either separator; a path
// with neither is on the current directory's drive. Elsewhere the root is
// empty.
struct rooted_path {
  std::string root;   // "C:", "\\server\share", or empty
  bool absolute;      // the rest starts at the root's top folder
  std::string rest;
};

rooted_path split_root(const std::string& path) {
#ifdef _WIN32
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
    // A share: two separators, the server, a separator, the share.
    std::size_t end = 2;
    for (int part = 0; part < 2 && end <= path.size(); ++part) {
      while (end < path.size() && !is_sep(path[end])) ++end;
      if (part == 0) ++end;
    }
    end = std::min(end, path.size());
    std::string root = path.substr(0, end);
    for (char& c : root) {
      if (is_sep(c)) c = kSep;
    }
    return {root, true, path.substr(end)};
  }
  if (path.size() >= 2 && is_letter(path[0]) && path[1] == ':') {
    const std::string drive = path.substr(0, 2);
    const std::string rest = path.substr(2);
    if (!rest.empty() && is_sep(rest[0])) return {drive, true, rest};
    // "C:name" is relative to the drive's current folder; this process
    // only knows that of the current drive.
    const std::string here = current_dir();
    if (here.size() >= 2 && tk_iequals(here.substr(0, 2), drive)) return {drive, true, here.substr(2) + kSep + rest};
    return {drive, true, rest};
  }
  if (!path.empty() && is_sep(path[0])) {
    // "\name" is on the current directory's drive or share.
    const std::string here = current_dir();
    const bool here_rooted = here.size() >= 2 && (here[1] == ':' || (is_sep(here[0]) && is_sep(here[1])));
    return {here_rooted ? split_root(here).root : std::string(), true, path};
  }
#endif
  return {std::string(), !path.empty() && is_sep(path[0]), path};
}

// Makes path absolute against the current directory and resolves "." and
// ".." in the text, the way the path exists or not. A trailing separator is
// kept. Empty result when that is not possible within the system's limit.
std::string make_absolute(const std::string& path) {
  if (path.empty()) return std::string();
  rooted_path split = split_root(path);
  if (!split.absolute) {
    const rooted_path here = split_root(current_dir());
    if (here.rest.empty()) return std::string();
    split.root = here.root;
    split.rest = here.rest + kSep + split.rest;
  }
  const std::string& whole = split.rest;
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
  std::string result = split.root;
  for (const auto& part : parts) {
    result += kSep;
    result += part;
  }
  if (result.size() == split.root.size() || whole.empty() || is_sep(whole.back())) result += kSep;
  if (result.size() >= kMaxPath) return std::string();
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
  const std::size_t root = split_root(full).root.size();
  const std::size_t slash = full.rfind(kSep);  // there is always one after the root
  m_drive = full.substr(0, root);
  m_dir = full.substr(root, slash + 1 - root);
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
  m_ok = change_dir(target);
}

tk_temp_chdir::~tk_temp_chdir() {
  if (m_ok && !change_dir(m_previous)) {
    tk_trace(2, "tk_temp_chdir: cannot return to %s", m_previous.c_str());
  }
}

bool tk_temp_chdir::find_files(const std::string& pattern, std::vector<std::string>& names) {
  tk_trace(2, "tk_temp_chdir::find_files(%s)", pattern.c_str());
  names.clear();
  std::string folder = ".";
  std::string mask = pattern;
  std::size_t slash = std::string::npos;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (is_sep(pattern[i])) slash = i;
  }
  if (slash != std::string::npos) {
    folder = slash == 0 ? std::string(1, pattern[0]) : pattern.substr(0, slash);
    mask = pattern.substr(slash + 1);
  }

  std::vector<std::string> entries;
  const bool complete = tk_list_folder(folder, entries);
  for (std::string& name : entries) {
    if (wildcard_match(mask.c_str(), name.c_str())) names.push_back(std::move(name));
  }
  if (names.empty()) {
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
  const bool read_write = access == tk_access_read_write;
#ifdef _WIN32
  // Opening is the test, as on other systems: the file's attributes do not
  // tell what its access list allows. Every share mode, so that a file
  // another program has open still counts as existing.
  const DWORD rights = GENERIC_READ | (read_write ? GENERIC_WRITE : 0);
  const HANDLE handle = CreateFileW(tk_to_wide(name).c_str(), rights,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool file = false;
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information;
    file = GetFileInformationByHandle(handle, &information) &&
           !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(handle);
  }
#else
  const int fd = open(name.c_str(), (read_write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  bool file = false;
  if (fd >= 0) {
    struct stat st;
    file = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
  }
#endif
  if (!file) tk_trace(1, "File not exists!");
  return file;
}

bool tk_is_folder(const std::string& path) {
  tk_trace(1, "tk_is_path_exist(%s)", path.c_str());
  // "Could the current directory change there": a folder we may search. The
  // test is made without changing the process-wide current directory.
  const std::string target = path.empty() ? tk_module_dir() : path;
#ifdef _WIN32
  // A folder's traverse right is not checked on Windows by default.
  return tk_entry_of(target) == tk_entry_kind::folder;
#else
  struct stat st;
  return stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         faccessat(AT_FDCWD, target.c_str(), X_OK, AT_EACCESS) == 0;
#endif
}

namespace {

std::string without_trailing_sep(std::string path) {
  if (!path.empty() && is_sep(path.back())) path.pop_back();
  return path;
}

}  // namespace

std::string tk_normal_path(const std::string& path) {
  const std::string normal = without_trailing_sep(tk_fname(path).full_path());
  // A root keeps its separator: "C:" alone would name the drive's current
  // folder, not its top.
  const rooted_path split = split_root(normal);
  return split.rest.empty() ? normal + kSep : normal;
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
    if (!tk_make_folder(level_path)) throw tk_exception_ex();
    if (missing.empty()) return;
    level_path += kSep;
    level_path += missing.top();
    missing.pop();
  }
}

std::string tk_module_path() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    TK_ASSERT_AT(n > 0, kUtilitiesLocation, 82);
    if (n < buffer.size()) {
      buffer.resize(n);
      return tk_from_wide(buffer);
    }
    TK_ASSERT_AT(buffer.size() < kMaxPath, kUtilitiesLocation, 82);
    buffer.resize(buffer.size() * 2);
  }
#else
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  TK_ASSERT_AT(n > 0 && static_cast<std::size_t>(n) < sizeof buffer - 1, kUtilitiesLocation, 82);
  return std::string(buffer, static_cast<std::size_t>(n));
#endif
}

std::string tk_module_dir() { return tk_fname(tk_module_path()).folder_path(); }
