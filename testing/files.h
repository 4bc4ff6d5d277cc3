// Files, folders and the environment for the tests of every layer: a
// temporary folder, whole-file reading and writing, and environment
// variables set for a while or required from CTest.
#pragma once

#include <filesystem>
#include <string>

// A UTF-8 path as the standard library's path, and back: a plain
// std::string would be read in the ANSI code page on Windows.
std::filesystem::path path_of(const std::string& utf8);
std::string text_of(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed with all its
// contents at the end. Traversable by every user, so permission tests can
// run as an unprivileged user inside it.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return m_path; }
  // The path of `name` inside the folder.
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  std::string operator/(const std::string& name) const { return file(name); }

 private:
  std::string m_path;
};

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string& path);
// Replaces the content of a file, leaving it writable by every user (for
// the tests that drop root's rights).
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);  // a regular file
bool dir_exists(const std::string& path);

// Makes one folder, as mkdir does: 0 when made, -1 when not. The mode is
// what a POSIX system gives it; Windows folders take their rights from
// their parent.
int make_folder(const std::string& path, unsigned mode = 0755);

// Sets an environment variable, or removes it for a null value, for the
// rest of the process (child processes included).
void set_env(const std::string& name, const char* value);

// Sets an environment variable (or removes it, for a null value) for the
// life of the object, then restores what was there.
class scoped_env {
 public:
  scoped_env(const char* name, const char* value);
  ~scoped_env();
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  std::string m_name;
  std::string m_old;
  bool m_had;
};

// An environment variable the test needs (set by CTest); throws with a clear
// message when it is missing, which fails the test that asked.
std::string required_env(const char* name);
