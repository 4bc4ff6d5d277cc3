#include "testing/programs.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>

#include <map>
#include <mutex>

#include "tk/system.h"
#else
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <cerrno>

#include <stdexcept>

#ifndef _WIN32
extern char** environ;
#endif

namespace {

#ifdef _WIN32

// The command line of a program, quoted the way the C runtime's parser
// reads it back: backslashes are literal unless they come before a quote.
std::wstring quoted(const std::string& argument) {
  const std::wstring wide = tk_to_wide(argument);
  if (!wide.empty() && wide.find_first_of(L" \t\n\v\"") == std::wstring::npos) return wide;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : wide) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

// Our environment with the extra "NAME=value" entries put in, as the block
// CreateProcessW takes. Names are compared ignoring case, as Windows does.
std::wstring environment_block(const std::vector<std::string>& extra) {
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* e = block; *e; e += wcslen(e) + 1) entries.emplace_back(e);
  FreeEnvironmentStringsW(block);
  const auto name_of = [](const std::wstring& entry) {
    // Entries such as "=C:=C:\\" start with '=': the name goes to the next one.
    return entry.substr(0, entry.find(L'=', 1));
  };
  for (const std::string& x : extra) {
    const std::wstring wide = tk_to_wide(x);
    const std::wstring name = name_of(wide);
    std::erase_if(entries, [&](const std::wstring& e) { return _wcsicmp(name_of(e).c_str(), name.c_str()) == 0; });
    entries.push_back(wide);
  }
  std::wstring result;
  for (const std::wstring& e : entries) {
    result += e;
    result += L'\0';
  }
  result += L'\0';
  return result;
}

// An inheritable handle of a file, for a child's standard streams.
HANDLE inheritable(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE handle =
      CreateFileW(tk_to_wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                  write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return handle;
}

// The handles of started processes by id, until they are waited for.
std::mutex g_started_mutex;
std::map<pid_t, HANDLE> g_started;

}  // namespace

pid_t start_program(const std::string& exe, const std::vector<std::string>& args,
                    const run_options& options, const std::string& out_file,
                    const std::string& err_file) {
  std::wstring line = quoted(exe);
  for (const std::string& a : args) line += L" " + quoted(a);
  std::wstring environment = environment_block(options.env);

  // Standard input from a file, so a large input cannot block the child.
  const std::string in_file = out_file + ".in";
  {
    const HANDLE in = inheritable(in_file, true);
    DWORD written = 0;
    if (!options.input.empty())
      WriteFile(in, options.input.data(), static_cast<DWORD>(options.input.size()), &written, nullptr);
    CloseHandle(in);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable(in_file, false);
  startup.hStdOutput = inheritable(out_file, true);
  startup.hStdError = inheritable(err_file, true);
  PROCESS_INFORMATION process{};
  const std::wstring folder = tk_to_wide(options.cwd);
  const BOOL started = CreateProcessW(tk_to_wide(exe).c_str(), line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                      options.cwd.empty() ? nullptr : folder.c_str(), &startup, &process);
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  DeleteFileW(tk_to_wide(in_file).c_str());  // gone once the child closes it
  if (!started) throw std::runtime_error("cannot start " + exe);
  CloseHandle(process.hThread);
  const auto pid = static_cast<pid_t>(process.dwProcessId);
  std::lock_guard<std::mutex> lock(g_started_mutex);
  g_started[pid] = process.hProcess;
  return pid;
}

void kill_program(pid_t pid) {
  std::lock_guard<std::mutex> lock(g_started_mutex);
  const auto found = g_started.find(pid);
  if (found != g_started.end()) TerminateProcess(found->second, killed_status);
}

int wait_program(pid_t pid, long* peak_kib) {
  HANDLE process = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_started_mutex);
    const auto found = g_started.find(pid);
    if (found == g_started.end()) return -1;
    process = found->second;
    g_started.erase(found);
  }
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  if (peak_kib) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    *peak_kib = GetProcessMemoryInfo(process, &counters, sizeof counters)
                    ? static_cast<long>(counters.PeakWorkingSetSize / 1024)
                    : -1;
  }
  CloseHandle(process);
  return static_cast<int>(code);
}

run_result run_program(const std::string& exe, const std::vector<std::string>& args,
                       const run_options& options) {
  temp_dir dir;
  run_result r;
  r.status = wait_program(start_program(exe, args, options, dir / "out", dir / "err"));
  // A console program's text-mode streams end lines with "\r\n" on
  // Windows; the tests compare the lines.
  const auto unix_lines = [](std::string text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      lines += text[i];
    }
    return lines;
  };
  r.out = unix_lines(read_file(dir / "out"));
  r.err = unix_lines(read_file(dir / "err"));
  return r;
}

#else

// Exit statuses of a child that could not become the program, as a shell
// gives them.
constexpr int kCannotRun = 126;
constexpr int kNotFound = 127;
constexpr int kSignalBase = 128;  // 128 + signal number, as a shell reports it
constexpr mode_t kOutputMode = 0644;

constexpr unsigned short kTerminalRows = 24;
constexpr std::size_t kReadChunk = 4096;

std::vector<std::string> merged_env(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    const std::string name = v.substr(0, v.find('='));
    bool replaced = false;
    for (const auto& x : extra)
      if (x.substr(0, x.find('=')) == name) replaced = true;
    if (!replaced) env.push_back(v);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The argument and environment arrays of execve, pointing into `args` and
// `env`, which must outlive them.
struct exec_arrays {
  std::vector<char*> argv;
  std::vector<char*> envp;
};

exec_arrays make_exec_arrays(const std::string& exe, const std::vector<std::string>& args,
                             std::vector<std::string>& env) {
  exec_arrays a;
  a.argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& arg : args) a.argv.push_back(const_cast<char*>(arg.c_str()));
  a.argv.push_back(nullptr);
  for (auto& e : env) a.envp.push_back(e.data());
  a.envp.push_back(nullptr);
  return a;
}

}  // namespace

pid_t start_program(const std::string& exe, const std::vector<std::string>& args,
                    const run_options& options, const std::string& out_file,
                    const std::string& err_file) {
  std::vector<std::string> env = merged_env(options.env);
  exec_arrays exec = make_exec_arrays(exe, args, env);

  // Standard input from a file, so a large input cannot block the child.
  char in_file[] = "/tmp/tarnwell-in-XXXXXX";
  const int in_fd = mkstemp(in_file);
  if (in_fd < 0) throw std::runtime_error("mkstemp failed");
  if (!options.input.empty() &&
      write(in_fd, options.input.data(), options.input.size()) != static_cast<ssize_t>(options.input.size()))
    throw std::runtime_error("cannot write the input");
  lseek(in_fd, 0, SEEK_SET);
  unlink(in_file);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kOutputMode);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kOutputMode);
    if (out < 0 || err < 0) _exit(kCannotRun);
    dup2(in_fd, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(kCannotRun);
    execve(exe.c_str(), exec.argv.data(), exec.envp.data());
    _exit(kNotFound);
  }
  close(in_fd);
  return pid;
}

void kill_program(pid_t pid) { kill(pid, SIGKILL); }

int wait_program(pid_t pid, long* peak_kib) {
  int st = 0;
  rusage usage{};
  while (wait4(pid, &st, 0, &usage) < 0) {
  }
  if (peak_kib) *peak_kib = usage.ru_maxrss;
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return kSignalBase + WTERMSIG(st);
  return -1;
}

run_result run_program(const std::string& exe, const std::vector<std::string>& args,
                       const run_options& options) {
  char dir[] = "/tmp/tarnwell-run-XXXXXX";
  if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
  const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
  run_result r;
  r.status = wait_program(start_program(exe, args, options, out, err));
  r.out = read_file(out);
  r.err = read_file(err);
  unlink(out.c_str());
  unlink(err.c_str());
  rmdir(dir);
  return r;
}

run_result run_in_terminal(const std::string& exe, const std::vector<std::string>& args,
                           const run_options& options, int columns) {
  std::vector<std::string> env = merged_env(options.env);
  exec_arrays exec = make_exec_arrays(exe, args, env);
  winsize size{};
  size.ws_row = kTerminalRows;
  size.ws_col = static_cast<unsigned short>(columns);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    termios modes{};
    if (tcgetattr(0, &modes) == 0) {
      modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tcsetattr(0, TCSANOW, &modes);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(kCannotRun);
    execve(exe.c_str(), exec.argv.data(), exec.envp.data());
    _exit(kNotFound);
  }
  run_result r;
  // Reading ends when the last holder of the terminal's other side has
  // closed it: Linux then answers EIO, after every byte written before.
  char buffer[kReadChunk];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      r.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(terminal);
  r.status = wait_program(pid);
  return r;
}

#endif
