#include "testing/programs.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <stdexcept>

extern char** environ;

namespace {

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

int wait_program(pid_t pid) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0) {
  }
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
