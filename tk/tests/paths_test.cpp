// Paths, file and folder tests, the temporary current directory, the
// directory search and folder creation, on real temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tk/paths.h"
#include "tk/trace_log.h"
#include "test_support.h"

namespace {

// Runs the test body with the temp folder as the current directory.
class in_dir {
 public:
  explicit in_dir(const std::string& path) : m_before(cwd()) {
    if (chdir(path.c_str()) != 0) throw std::runtime_error("chdir");
  }
  ~in_dir() {
    if (chdir(m_before.c_str()) != 0) std::abort();
  }

 private:
  std::string m_before;
};

TEST(Paths, SplitIntoFolderNameAndExtension) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX paths; Windows paths are split in WindowsPathsHaveDrivesSharesAndBothSeparators";
#endif
  temp_dir dir;
  in_dir here(dir.path());
  const std::string base = dir.path();
  struct {
    std::string in, dir, name, ext;
  } cases[] = {
      {"/data/dbf/emp.dbf", "/data/dbf/", "emp", ".dbf"},
      {"/data/dbf/emp", "/data/dbf/", "emp", ""},
      {"/data/./x/../dbf/c.tar.gz", "/data/dbf/", "c.tar", ".gz"},
      {"/data//dbf///emp.dbf", "/data/dbf/", "emp", ".dbf"},
      {"/data/dbf/", "/data/dbf/", "", ""},
      {"/data/dbf/..", "/", "data", ""},
      {"/../..", "/", "", ""},
      {"/", "/", "", ""},
      {"/data/.hidden", "/data/", "", ".hidden"},
      {"/data/new/old.tables", "/data/new/", "old", ".tables"},
      {"emp.dbf", base + "/", "emp", ".dbf"},
      {"sub/emp.dbf", base + "/sub/", "emp", ".dbf"},
      {"./sub/../emp", base + "/", "emp", ""},
      {".", base.substr(0, base.rfind('/') + 1), base.substr(base.rfind('/') + 1), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const tk_fname f(c.in);
    EXPECT_EQ(f.drive(), "");
    EXPECT_EQ(f.dir(), c.dir);
    EXPECT_EQ(f.name(), c.name);
    EXPECT_EQ(f.ext(), c.ext);
    EXPECT_EQ(f.full_path(), c.dir + c.name + c.ext);
    EXPECT_EQ(f.folder_path(), c.dir);
  }
}

TEST(Paths, WindowsPathsHaveDrivesSharesAndBothSeparators) {
#ifndef _WIN32
  GTEST_SKIP() << "drive letters, shares and backslashes are Windows paths";
#else
  temp_dir dir;
  in_dir here(dir.path());
  // The current folder is on drive C: (the temporary folder).
  const std::string base = dir.path();
  const std::string drive = base.substr(0, 2);
  struct {
    std::string in, drive, dir, name, ext;
  } cases[] = {
      {"C:\\data\\dbf\\emp.dbf", "C:", "\\data\\dbf\\", "emp", ".dbf"},
      {"C:/data/dbf/emp.dbf", "C:", "\\data\\dbf\\", "emp", ".dbf"},
      {"d:\\data/dbf\\emp", "d:", "\\data\\dbf\\", "emp", ""},
      {"C:\\data\\.\\x\\..\\dbf\\\\c.tar.gz", "C:", "\\data\\dbf\\", "c.tar", ".gz"},
      {"C:\\data\\dbf\\", "C:", "\\data\\dbf\\", "", ""},
      {"C:\\..\\..", "C:", "\\", "", ""},
      {"C:\\", "C:", "\\", "", ""},
      {"Z:", "Z:", "\\", "", ""},  // another drive's current folder is not known: its top
      {"\\\\server\\share\\dbf\\emp.dbf", "\\\\server\\share", "\\dbf\\", "emp", ".dbf"},
      {"//server/share/emp.dbf", "\\\\server\\share", "\\", "emp", ".dbf"},
      {"\\\\server\\share\\..\\..\\emp", "\\\\server\\share", "\\", "emp", ""},
      {"\\data\\emp.dbf", drive, "\\data\\", "emp", ".dbf"},
      {"/data/emp.dbf", drive, "\\data\\", "emp", ".dbf"},
      {"emp.dbf", drive, base.substr(2) + "\\", "emp", ".dbf"},
      {"sub/../emp.dbf", drive, base.substr(2) + "\\", "emp", ".dbf"},
      {drive + "emp.dbf", drive, base.substr(2) + "\\", "emp", ".dbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const tk_fname f(c.in);
    EXPECT_EQ(f.drive(), c.drive);
    EXPECT_EQ(f.dir(), c.dir);
    EXPECT_EQ(f.name(), c.name);
    EXPECT_EQ(f.ext(), c.ext);
    EXPECT_EQ(f.full_path(), c.drive + c.dir + c.name + c.ext);
  }
  // The one form every step uses keeps a root's separator and drops any other.
  EXPECT_EQ(tk_normal_path("C:/data/dbf/"), "C:\\data\\dbf");
  EXPECT_EQ(tk_normal_path("C:"), drive == "C:" ? base : std::string("C:\\"));
  EXPECT_EQ(tk_normal_path("\\\\server\\share\\"), "\\\\server\\share\\");
  EXPECT_EQ(tk_normal_path("D:\\"), "D:\\");
#endif
}

TEST(Paths, SetExtensionAddsTheDot) {
  struct {
    const char* ext;
    const char* full;
  } cases[] = {{"log", "/p/run.log"}, {".log", "/p/run.log"}, {"", "/p/run"}, {"d.t", "/p/run.d.t"}};
  for (const auto& c : cases) {
    tk_fname f("/p/run.exe");
    f.set_ext(c.ext);
    EXPECT_EQ(f.full_path(), c.full);
  }
}

TEST(Paths, MissingEmptyOrOverlongPathIsInternalError) {
  EXPECT_EQ(internal_code_of([] { tk_fname f(static_cast<const char*>(nullptr)); }), "746b5f666e616d655c3238");
  EXPECT_EQ(internal_code_of([] { tk_fname f(""); }), "746b5f666e616d655c3336");
  const std::string deep = "/" + std::string(5000, 'a');
  EXPECT_EQ(internal_code_of([&] { tk_fname f(deep); }), "746b5f666e616d655c3336");
  const std::string long_ok = "/" + std::string(300, 'a') + "/x.dbf";  // beyond 260, within the platform limit
  EXPECT_EQ(tk_fname(long_ok).full_path(), long_ok);
}

TEST(Paths, ModulePathIsTheRunningProgram) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(tk_module_path(), exe);
  EXPECT_EQ(tk_module_dir(), exe.substr(0, exe.rfind('/') + 1));
}

TEST(FileTests, FileAndFolderExistence) {
  temp_dir dir;
  write_file(dir / "rw.dbf", "x");
  write_file(dir / "ro.dbf", "x");
  ASSERT_EQ(chmod((dir / "ro.dbf").c_str(), 0444), 0);
  ASSERT_EQ(make_folder(dir / "folder", 0755), 0);
  write_file(dir / "secret.dbf", "x");
  ASSERT_EQ(chmod((dir / "secret.dbf").c_str(), 0200), 0);
  struct {
    const char* name;
    bool read, read_write, path;
  } cases[] = {
      {"rw.dbf", true, true, false},
      {"ro.dbf", true, false, false},
      {"secret.dbf", false, false, false},
      {"folder", false, false, true},
      {"missing", false, false, false},
      {"missing/deeper", false, false, false},
  };
  unprivileged as_user;  // so permission bits count
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tk_is_file_exist(dir / c.name, tk_access_read), c.read);
    EXPECT_EQ(tk_is_file_exist(dir / c.name, 0), c.read);
    EXPECT_EQ(tk_is_file_exist(dir / c.name, tk_access_read_write), c.read_write);
    EXPECT_EQ(tk_is_folder(dir / c.name), c.path);
  }
}

TEST(FileTests, PathTestsLeaveTheCurrentFolderAloneAndTraceTheirCall) {
  temp_dir dir;
  const std::string before = cwd();
  trace_capture trace(1);
  EXPECT_TRUE(tk_is_folder(dir.path()));
  EXPECT_TRUE(tk_is_folder(""));  // the program's folder
  EXPECT_FALSE(tk_is_file_exist(dir / "none", tk_access_read));
  EXPECT_EQ(cwd(), before);
  EXPECT_TRUE(trace.contains("tk_is_path_exist(" + dir.path() + ")"));
  EXPECT_TRUE(trace.contains("tk_is_file_exist(" + dir.path() + "/none)"));
  EXPECT_TRUE(trace.contains("File not exists!"));
}

TEST(TempChdir, ChangesForItsLifeAndBack) {
  temp_dir dir;
  const std::string before = cwd();
  {
    tk_temp_chdir cd(dir.path());
    EXPECT_TRUE(cd.ok());
    EXPECT_EQ(cwd(), std::filesystem::canonical(dir.path()).string());
  }
  EXPECT_EQ(cwd(), before);
  {
    tk_temp_chdir cd(dir / "missing");
    EXPECT_FALSE(cd.ok());
    EXPECT_EQ(cwd(), before);
  }
  EXPECT_EQ(cwd(), before);
  {
    tk_temp_chdir cd("");
    EXPECT_TRUE(cd.ok());
    EXPECT_EQ(cwd() + "/", tk_module_dir());
  }
  EXPECT_EQ(cwd(), before);
}

TEST(TempChdir, FindFilesMatchesWithoutRegardToCase) {
  temp_dir dir;
  for (const char* f : {"a.dbf", "B.DBF", "c.txt", "emp.dbt", "x.dbf.bak", "Zed.Dbf"}) write_file(dir / f, "");
  ASSERT_EQ(make_folder(dir / "sub.dbf", 0755), 0);
  write_file(dir / "sub.dbf/inner.dbf", "");
  using list = std::vector<std::string>;
  struct {
    const char* pattern;
    bool found;
    list names;
  } cases[] = {
      {"*.dbf", true, {"a.dbf", "B.DBF", "sub.dbf", "Zed.Dbf"}},
      {"*.DBF", true, {"a.dbf", "B.DBF", "sub.dbf", "Zed.Dbf"}},
      {"?.dbf", true, {"a.dbf", "B.DBF"}},
      {"*.db?", true, {"a.dbf", "B.DBF", "emp.dbt", "sub.dbf", "Zed.Dbf"}},
      {"c.txt", true, {"c.txt"}},
      {"*", true, {"a.dbf", "B.DBF", "c.txt", "emp.dbt", "sub.dbf", "x.dbf.bak", "Zed.Dbf"}},
      {"sub.dbf/*.DBF", true, {"inner.dbf"}},
      {"*.xyz", false, {}},
      {"missing/*.dbf", false, {}},
  };
  tk_temp_chdir cd(dir.path());
  ASSERT_TRUE(cd.ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    list names{"left over"};
    EXPECT_EQ(tk_temp_chdir::find_files(c.pattern, names), c.found);
    EXPECT_EQ(names, c.names);
  }
}

TEST(TempChdir, FindFilesTraces) {
  temp_dir dir;
  write_file(dir / "a.dbf", "");
  tk_temp_chdir cd(dir.path());
  std::vector<std::string> names;
  {
    trace_capture trace(2);
    ASSERT_TRUE(cd.find_files("*.dbf", names));
    EXPECT_EQ(trace.text(), "tk_temp_chdir::find_files(*.dbf)\r\nFound file: a.dbf\r\nNo more files\r\n");
  }
  {
    trace_capture trace(2);
    ASSERT_FALSE(cd.find_files("*.dbt", names));
    EXPECT_EQ(trace.text(), "tk_temp_chdir::find_files(*.dbt)\r\nNo files found\r\n");
  }
}

TEST(CreatePath, CreatesEveryMissingLevel) {
  struct {
    const char* name;
    const char* exists;  // created first, below the temp folder ("" for none)
    const char* path;    // to create, below the temp folder
  } cases[] = {
      {"one level", "", "out"},
      {"three levels", "", "dbf/out/deep"},
      {"dotted deeper level", "data", "data/new/old.tables"},
      {"dotted current level", "", "a.b/c.d"},
      {"trailing separator", "", "x/y/"},
      {"already there", "here/there", "here/there"},
      {"part there", "data", "data/dbf/out"},
      {"dots in the text", "", "p/./q/../r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    if (*c.exists) std::filesystem::create_directories(dir / c.exists);
    tk_create_folders(dir / c.path);
    const std::string want = std::filesystem::path(dir / c.path).lexically_normal().string();
    EXPECT_TRUE(dir_exists(want)) << want;
  }
}

// The one form of a path that the folder creation and every later step
// use: absolute, dots resolved in the text, no trailing separator.
TEST(NormalPath, ResolvesDotsInTheTextAndDropsTheTrailingSeparator) {
  temp_dir dir;
  in_dir here(dir.path());
  const struct {
    const char* path;
    std::string want;
  } cases[] = {
      {"missing/../target", dir / "target"},
      {"./a/b/", dir / "a/b"},
      {"/x/./y/../z", "/x/z"},
      {"/x/y/", "/x/y"},
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(tk_normal_path(c.path), c.want) << c.path;
  EXPECT_FALSE(dir_exists(dir / "missing"));
}

TEST(CreatePath, CreatesRelativePathsAndTracesItsLevels) {
  temp_dir dir;
  std::filesystem::create_directories(dir / "data");
  in_dir here(dir.path());
  trace_capture trace(1);
  tk_create_folders("data/dbf/out");
  EXPECT_TRUE(dir_exists(dir / "data/dbf/out"));
  // out is stacked, the loop stops at dbf whose parent exists; dbf is made
  // first, then the stacked level joined with "/".
  EXPECT_TRUE(trace.contains("common_create_path(data/dbf/out)"));
  EXPECT_TRUE(trace.contains("Store level 'out'"));
  EXPECT_TRUE(trace.contains("Drivepath=" + dir.path() + "/data/dbf/"));
  EXPECT_TRUE(trace.contains("Store level 'dbf'"));
  EXPECT_TRUE(trace.contains("tmp_path=" + dir.path() + "/data/dbf"));
  EXPECT_TRUE(trace.contains("tmp_path=" + dir.path() + "/data/dbf/out"));
}

TEST(CreatePath, RefusedFolderRaisesTheSystemErrorAndKeepsWhatWasMade) {
  const std::string too_long(300, 'n');
  struct {
    const char* name;
    std::string path;
    int error;
    std::string message;
    std::string left;  // a level made before the failure, which stays
  } cases[] = {
      {"a file in the way, deeper levels", "file.txt/sub/deeper", EEXIST, "File exists", ""},
      {"a file in the way", "file.txt", EEXIST, "File exists", ""},
      {"read-only parent", "locked/a/b", EACCES, "Permission denied", ""},
      {"name too long one level down", "new/" + too_long, ENAMETOOLONG, "File name too long", "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    write_file(dir / "file.txt", "");
    ASSERT_EQ(make_folder(dir / "locked", 0555), 0);
    unprivileged as_user;  // root would write into the read-only folder
    try {
      tk_create_folders(dir / c.path);
      ADD_FAILURE() << "nothing raised";
    } catch (const tk_exception_ex& e) {
      EXPECT_EQ(e.code(), c.error);
      EXPECT_EQ(e.message(), c.message);
      EXPECT_EQ(e.level(), 1);
    }
    if (!c.left.empty()) {
      EXPECT_TRUE(dir_exists(dir / c.left));
    }
  }
}

}  // namespace
