// Running programs as a user would, for the tests that drive a built
// program or tool: with arguments, extra environment, a working folder, and
// standard output and standard error kept apart.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/files.h"

struct run_result {
  int status = -1;  // exit status, or 128 + signal number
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

// Starts a program without waiting; its output goes to the two files.
pid_t start_program(const std::string& exe, const std::vector<std::string>& args,
                    const run_options& options, const std::string& out_file,
                    const std::string& err_file);
// Waits for a started program; the status as run_result gives it.
int wait_program(pid_t pid);

// Runs a program as an interactive shell runs it: a new pseudo-terminal of
// `columns` columns is its standard input, output and error (and its
// controlling terminal). `out` gets every byte the terminal received, both
// streams together in their order; output processing is off, so these are
// the program's own bytes ("\n" is not made "\r\n"). `err` stays empty;
// `options.input` is not used.
run_result run_in_terminal(const std::string& exe, const std::vector<std::string>& args,
                           const run_options& options = {}, int columns = 80);
