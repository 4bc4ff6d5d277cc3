#include "tk/system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tk/strings.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <io.h>
#include <sys/stat.h>
#include <wchar.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

std::size_t tk_last_separator(std::string_view path) noexcept {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (tk_is_path_separator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

// --- reserved device names: the same on every system -----------------------

namespace {

// Windows reads the digit of COMn and LPTn as 1-9, and the superscript
// digits too.
bool is_device_digit(std::string_view digit) {
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

bool tk_is_reserved_device_name(std::string_view file_name) noexcept {
  // The device is named by what comes before the first dot; Windows also
  // drops the spaces that end that part.
  std::string_view stem = file_name.substr(0, file_name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::string_view kPlainDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view device : kPlainDevices) {
    if (tk_iequals(stem, device)) return true;
  }
  static constexpr std::size_t kNumberedPrefix = 3;
  if (stem.size() <= kNumberedPrefix) return false;
  const std::string_view prefix = stem.substr(0, kNumberedPrefix);
  return (tk_iequals(prefix, "COM") || tk_iequals(prefix, "LPT")) && is_device_digit(stem.substr(kNumberedPrefix));
}

#ifdef _WIN32

// --- Windows -----------------------------------------------------------------

std::wstring tk_to_wide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string tk_from_wide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                      nullptr);
  return utf8;
}

bool tk_is_path_separator(char c) noexcept { return c == '/' || c == '\\'; }

bool tk_is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

int tk_terminal_columns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO console;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &console)) return 0;
  return console.srWindow.Right - console.srWindow.Left + 1;
}
bool tk_local_time(std::time_t moment, std::tm& local) { return localtime_s(&local, &moment) == 0; }
char tk_path_separator() noexcept { return '\\'; }

namespace {

// errno from the last Win32 error, for the callers that report errno.
void set_errno_from_last_error() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_DIR_NOT_EMPTY:
      errno = ENOTEMPTY;
      break;
    default:
      errno = EIO;
  }
}

}  // namespace

std::optional<std::string> tk_environment(const std::string& name) {
  const std::wstring wide_name = tk_to_wide(name);
  // The value may change between the two calls; ask again until it fits.
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return tk_from_wide(value);
    }
    value.resize(length);
  }
}

void tk_set_environment(const std::string& name, const std::optional<std::string>& value) {
  // Both the C runtime's copy (what getenv sees) and the process's block
  // (what child processes and the Win32 calls see) are changed, in this
  // order: the runtime cannot hold an empty value and removes the variable
  // from the block too, so the block is set last.
  const std::wstring wide_name = tk_to_wide(name);
  const std::wstring wide_value = value ? tk_to_wide(*value) : std::wstring();
  _wputenv_s(wide_name.c_str(), wide_value.c_str());
  SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
}

std::vector<std::string> tk_program_arguments(int, const char* const*) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(tk_from_wide(wide[i]));
  LocalFree(wide);
  return arguments;
}

tk_entry_kind tk_entry_of(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(tk_to_wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return tk_entry_kind::none;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? tk_entry_kind::folder : tk_entry_kind::file;
}

bool tk_name_taken(const std::string& path) { return tk_entry_of(path) != tk_entry_kind::none; }

std::FILE* tk_open_stdio(const std::string& path, const char* mode) {
  std::string binary_mode = mode;
  if (binary_mode.find('b') == std::string::npos) binary_mode += 'b';
  return _wfopen(tk_to_wide(path).c_str(), tk_to_wide(binary_mode).c_str());
}

bool tk_remove_file(const std::string& path) {
  if (DeleteFileW(tk_to_wide(path).c_str())) return true;
  set_errno_from_last_error();
  return false;
}

bool tk_make_folder(const std::string& path) {
  if (CreateDirectoryW(tk_to_wide(path).c_str(), nullptr)) return true;
  set_errno_from_last_error();
  return false;
}

bool tk_replace_file(const std::string& from, const std::string& to) {
  // MOVEFILE_WRITE_THROUGH: the call returns once the new name is on disk,
  // as a rename on a journalled Linux file system is.
  if (MoveFileExW(tk_to_wide(from).c_str(), tk_to_wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  set_errno_from_last_error();
  return false;
}

tk_move_result tk_move_new_file(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the system refuses a taken name in the
  // same step that would have renamed.
  if (MoveFileExW(tk_to_wide(from).c_str(), tk_to_wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return tk_move_result::moved;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return tk_move_result::name_taken;
  set_errno_from_last_error();
  return tk_move_result::failed;
}

bool tk_list_folder(const std::string& folder, std::vector<std::string>& names) {
  std::string pattern = folder.empty() ? std::string(".") : folder;
  if (!tk_is_path_separator(pattern.back())) pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW entry;
  const HANDLE search = FindFirstFileW(tk_to_wide(pattern).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
    names.push_back(tk_from_wide(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

#else

// --- POSIX -------------------------------------------------------------------

bool tk_is_path_separator(char c) noexcept { return c == '/'; }

bool tk_is_terminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

int tk_terminal_columns(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}
bool tk_local_time(std::time_t moment, std::tm& local) { return localtime_r(&moment, &local) != nullptr; }
char tk_path_separator() noexcept { return '/'; }

std::optional<std::string> tk_environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

void tk_set_environment(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

std::vector<std::string> tk_program_arguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv, argv + argc);
}

tk_entry_kind tk_entry_of(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return tk_entry_kind::none;
  return S_ISDIR(st.st_mode) ? tk_entry_kind::folder : tk_entry_kind::file;
}

bool tk_name_taken(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::FILE* tk_open_stdio(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool tk_remove_file(const std::string& path) { return unlink(path.c_str()) == 0; }

bool tk_make_folder(const std::string& path) {
  constexpr mode_t kEveryoneAsUmaskAllows = 0777;
  return mkdir(path.c_str(), kEveryoneAsUmaskAllows) == 0;
}

bool tk_replace_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

tk_move_result tk_move_new_file(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return tk_move_result::moved;
  if (errno == EEXIST) return tk_move_result::name_taken;
  // File systems without that kind of rename: a hard link refuses an
  // existing name too.
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    if (link(from.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
      return tk_move_result::moved;
    }
    if (errno == EEXIST) return tk_move_result::name_taken;
  }
  return tk_move_result::failed;
}

bool tk_list_folder(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  bool complete = false;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) {
      complete = errno == 0;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return complete;
}

#endif
