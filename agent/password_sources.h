// Where the agent's Oracle password may come from, and keeping it out of
// sight of other local users.
//
// Every user of the machine can read a process's arguments (ps, the
// /proc/PID/cmdline file), so a password given as "--oraclp=secret" is
// overwritten in the process's own argument memory before anything else
// happens. Scripts that must never put it there give it in the environment
// variable TARNWELL_ORACLE_PASSWORD (used when no --oraclp= is given) or
// as a line on standard input (--oraclp=-). The variable is removed from
// the environment as soon as it is read, so no child process inherits it.
#pragma once

#include <cstdio>
#include <string>

// The environment variable that holds the password when no --oraclp= is
// given.
inline constexpr const char* password_variable = "TARNWELL_ORACLE_PASSWORD";

// The --oraclp= value that reads the password from standard input.
inline constexpr const char* password_from_input = "-";

// Overwrites, in place, the characters of every "--oraclp=" argument's
// value with zero bytes: the process's arguments then show "--oraclp="
// followed by nothing. Call it with main's own argument vector after
// copying the arguments.
void conceal_password_arguments(int argc, char** argv);

// Reads the password variable, overwrites its characters in the
// environment block and removes it from the environment. Empty when the
// variable is not set. Later calls answer what the first one read.
const std::string& take_password_variable();

// One line of `in` without its line end ("\n" or "\r\n"); empty at the end
// of the input.
std::string read_password_line(std::FILE* in);

// Overwrites the characters of `secret` before it is released, in a way
// the compiler does not drop as a dead store.
void wipe_secret(std::string& secret);
