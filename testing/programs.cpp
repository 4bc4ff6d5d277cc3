#include "testing/programs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace {

// Exit statuses of a child that could not become the program, as a shell
// gives them.
constexpr int kCannotRun = 126;
constexpr int kNotFound = 127;
constexpr int kSignalBase = 128;  // 128 + signal number, as a shell reports it
constexpr mode_t kOutputMode = 0644;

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

}  // namespace

pid_t start_program(const std::string& exe, const std::vector<std::string>& args,
                    const run_options& options, const std::string& out_file,
                    const std::string& err_file) {
  std::vector<std::string> env = merged_env(options.env);
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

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
    execve(exe.c_str(), argv.data(), envp.data());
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
