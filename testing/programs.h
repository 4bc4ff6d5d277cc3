// Running programs as a user would, for the tests that drive a built
// program or tool: with arguments, extra environment, a working folder, and
// standard output and standard error kept apart.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/files.h"

// The status a program ending with exit code -1 (the agent's early end)
// is seen with: Windows keeps the whole code, a POSIX system its low byte.
#ifdef _WIN32
constexpr int early_end_status = -1;
#else
constexpr int early_end_status = 255;
#endif

// On Windows the "\r\n" line ends of out and err read as "\n".
struct run_result {
  int status = -1;  // exit status, or 128 + signal number (POSIX)
  std::string out;  // standard output
  std::string err;  // standard error
};

struct run_options {
  std::vector<std::string> env;  // "NAME=value" added to (or replacing in) ours
  std::string cwd;               // empty: the current folder
  std::string input;             // fed to standard input
};

run_result run_program(const std::string& exe, const std::vector<std::string>& args,
                       const run_options& options = {});

// Starts a program without waiting; its output goes to the two files. On
// Windows the id is the process id, its handle kept until wait_program.
pid_t start_program(const std::string& exe, const std::vector<std::string>& args,
                    const run_options& options, const std::string& out_file,
                    const std::string& err_file);
// Waits for a started program; the status as run_result gives it. With
// peak_kib, also the most memory the program held at once, in KiB (its
// largest resident set; on Windows its peak working set).
int wait_program(pid_t pid, long* peak_kib = nullptr);

// The status of a program ended by kill_program: 128 + SIGKILL, as a shell
// reports a killed program; on Windows the exit code TerminateProcess gives.
constexpr int killed_status = 128 + 9;
// Ends a started program at once, without warning: SIGKILL, or
// TerminateProcess on Windows. It must still be waited for.
void kill_program(pid_t pid);

#ifndef _WIN32
// Runs a program as an interactive shell runs it: a new pseudo-terminal of
// `columns` columns is its standard input, output and error (and its
// controlling terminal). `out` gets every byte the terminal received, both
// streams together in their order; output processing is off, so these are
// the program's own bytes ("\n" is not made "\r\n"). `err` stays empty;
// `options.input` is not used.
run_result run_in_terminal(const std::string& exe, const std::vector<std::string>& args,
                           const run_options& options = {}, int columns = 80);
#endif
