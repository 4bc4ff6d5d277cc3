// Random-access files on real files: the four messages under their exact
// conditions, reading and writing at offsets, growth with zero bytes, and the
// memory file's single write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cstdio>
#include <functional>
#include <memory>

#include "tk/paths.h"
#include "tk/random_access_file.h"
#include "tk/trace_log.h"
#include "test_support.h"

namespace {

enum class kind { disk, memory };

std::unique_ptr<tk_file> open_file(kind k, const std::string& name, uint8_t mode) {
  if (k == kind::disk) return std::make_unique<tk_disk_file>(name, mode);
  return std::make_unique<tk_memory_file>(name, mode);
}

const char* kind_name(kind k) { return k == kind::disk ? "disk" : "memory"; }

const raised none{"<nothing raised>", -1};
const raised bad_path{"Bad path or busy with another process", 1};
const raised open_failed{"Error opening file", 1};
const raised read_failed{"Error reading from file", 1};
const raised write_failed{"Cannot write into file", 1};

TEST(Files, OpeningRaisesUnderItsExactConditions) {
  struct {
    const char* name;
    const char* file;  // below the temp folder
    uint8_t mode;
    raised expected;
  } cases[] = {
      {"missing, read only", "missing.dbf", tk_file::mode_read, bad_path},
      {"missing, update", "missing.dbf", tk_file::mode_update, open_failed},
      {"missing, create", "missing.dbf", tk_file::mode_create, none},
      {"missing folder, create", "nodir/t.dbf", tk_file::mode_create, open_failed},
      {"folder, read only", "folder", tk_file::mode_read, bad_path},
      {"folder, update", "folder", tk_file::mode_update, open_failed},
      {"folder, create", "folder", tk_file::mode_create, open_failed},
      {"read-only file, read only", "ro.dbf", tk_file::mode_read, none},
      {"read-only file, update", "ro.dbf", tk_file::mode_update, open_failed},
      {"read-only file, create", "ro.dbf", tk_file::mode_create, open_failed},
      {"unreadable file, read only", "wo.dbf", tk_file::mode_read, bad_path},
      {"existing file, update", "rw.dbf", tk_file::mode_update, none},
  };
#ifdef _WIN32
  // No Windows file is writable but unreadable, and Wine's read-only
  // attribute is a POSIX mode bit, which root (who runs these) passes.
  std::printf("read-only and unreadable files skipped: Windows has no write-only file, Wine under root ignores "
              "the read-only attribute\n");
#endif
  for (kind k : {kind::disk, kind::memory}) {
    for (const auto& c : cases) {
#ifdef _WIN32
      if (std::string(c.file) == "ro.dbf" || std::string(c.file) == "wo.dbf") continue;
#endif
      SCOPED_TRACE(std::string(kind_name(k)) + ": " + c.name);
      temp_dir dir;
      ASSERT_EQ(make_folder(dir / "folder", 0777), 0);
      write_file(dir / "ro.dbf", "0123456789");
      write_file(dir / "wo.dbf", "0123456789");
      write_file(dir / "rw.dbf", "0123456789");
      ASSERT_EQ(chmod((dir / "ro.dbf").c_str(), 0444), 0);
      ASSERT_EQ(chmod((dir / "wo.dbf").c_str(), 0222), 0);
      unprivileged as_user;  // so permission bits count
      EXPECT_EQ(raised_by([&] { open_file(k, dir / c.file, c.mode); }), c.expected);
    }
  }
}

TEST(Files, IoFailuresRaiseTheirMessages) {
  struct {
    const char* name;
    uint8_t mode;
    std::function<void(tk_file&)> action;
    raised disk, memory;
  } cases[] = {
      {"read past the end", 0, [](tk_file& f) { char b[4]; f.get_at(8, b, 4); }, read_failed, read_failed},
      {"read at the end", 0, [](tk_file& f) { f.get_byte(10); }, read_failed, read_failed},
      {"word across the end", 0, [](tk_file& f) { f.get_word(9); }, read_failed, read_failed},
      {"dword far out", 0, [](tk_file& f) { f.get_dword(0xFFFFFFFEu); }, read_failed, read_failed},
      {"read zero bytes", 0, [](tk_file& f) { char b[1]; f.get_at(2, b, 0); }, read_failed, read_failed},
      {"write zero bytes", 1, [](tk_file& f) { f.put_at(2, "x", 0); }, write_failed, write_failed},
      {"write to a read-only open", 0, [](tk_file& f) { f.put_at(0, "x", 1); }, write_failed, none},
      {"read the last byte", 0, [](tk_file& f) { EXPECT_EQ(f.get_byte(9), '9'); }, none, none},
      {"read everything", 0, [](tk_file& f) { char b[10]; f.get_at(0, b, 10); }, none, none},
  };
  for (kind k : {kind::disk, kind::memory}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind_name(k)) + ": " + c.name);
      temp_dir dir;
      write_file(dir / "t.dbf", "0123456789");
      auto file = open_file(k, dir / "t.dbf", c.mode);
      EXPECT_EQ(raised_by([&] { c.action(*file); }), k == kind::disk ? c.disk : c.memory);
    }
  }
}

TEST(Files, OutOfRangeReadTracesItsThreeNumbers) {
  for (kind k : {kind::disk, kind::memory}) {
    SCOPED_TRACE(kind_name(k));
    temp_dir dir;
    write_file(dir / "t.dbf", "0123456789");
    auto file = open_file(k, dir / "t.dbf", tk_file::mode_read);
    trace_capture trace(2);
    char b[4];
    EXPECT_EQ(raised_by([&] { file->get_at(8, b, 4); }), read_failed);
    EXPECT_TRUE(trace.contains("Reading out of range: offset=8, length=4, file size=10")) << trace.text();
  }
}

TEST(Files, FullDiskRaisesCannotWrite) {
  // /dev/full accepts the open and refuses every write with ENOSPC.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  tk_disk_file direct("/dev/full", tk_file::mode_update);
  EXPECT_EQ(raised_by([&] { direct.put_at(0, "abc", 3); }), write_failed);
  tk_memory_file memory("/dev/full", tk_file::mode_update);
  memory.put_at(0, "abc", 3);
  EXPECT_EQ(raised_by([&] { memory.flush(); }), write_failed);
}

TEST(Files, FlushRaisesWhenTheFileCannotBeOpenedAnyMore) {
  temp_dir dir;
  tk_memory_file memory(dir / "t.dbf", tk_file::mode_create);
  memory.put_at(0, "abc", 3);
  ASSERT_EQ(unlink((dir / "t.dbf").c_str()), 0);
  ASSERT_EQ(make_folder(dir / "t.dbf", 0777), 0);  // a folder took its place
  EXPECT_EQ(raised_by([&] { memory.flush(); }), open_failed);
  ASSERT_EQ(rmdir((dir / "t.dbf").c_str()), 0);
}

TEST(Files, WritesAtOffsetsGrowWithZeroBytes) {
  using bytes = std::string;
  struct write_op {
    uint32_t offset;
    bytes data;
  };
  struct {
    const char* name;
    bytes initial;
    std::vector<write_op> writes;
    bytes expected;
  } cases[] = {
      {"one byte at 10 of an empty file", "", {{10, "x"}}, bytes(10, '\0') + "x"},
      {"append at the end", "abc", {{3, "def"}}, "abcdef"},
      {"overwrite inside", "abcdef", {{2, "XY"}}, "abXYef"},
      {"overlap the end", "abcdef", {{4, "WXYZ"}}, "abcdWXYZ"},
      {"gap after content", "ab", {{5, "z"}}, bytes("ab") + bytes(3, '\0') + "z"},
      {"header rewrite after appends", bytes(8, '\0'), {{8, "r1"}, {4, "\x01"}, {10, "r2"}, {4, "\x02"}},
       bytes(4, '\0') + "\x02" + bytes(3, '\0') + "r1r2"},
  };
  for (kind k : {kind::disk, kind::memory}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(kind_name(k)) + ": " + c.name);
      temp_dir dir;
      write_file(dir / "t.dbf", c.initial);
      {
        auto file = open_file(k, dir / "t.dbf", tk_file::mode_update);
        for (const auto& w : c.writes) file->put_at(w.offset, w.data.data(), static_cast<uint32_t>(w.data.size()));
        EXPECT_EQ(file->get_length(), c.expected.size());
        bytes back(c.expected.size(), '?');
        file->get_at(0, back.data(), static_cast<uint32_t>(back.size()));
        EXPECT_EQ(back, c.expected);
        if (k == kind::memory) static_cast<tk_memory_file&>(*file).flush();
      }
      EXPECT_EQ(read_file(dir / "t.dbf"), c.expected);
    }
  }
}

// Whether files in this folder can have their head mapped (ext2/3/4, tmpfs).
// Never elsewhere: the head is mapped on Linux only.
bool maps_in_place([[maybe_unused]] const std::string& folder) {
#if defined(__linux__)
  struct statfs fs;
  return statfs(folder.c_str(), &fs) == 0 && (fs.f_type == 0xEF53 || fs.f_type == 0x01021994);
#else
  return false;
#endif
}

TEST(Files, MappedHeadIsRewrittenInPlaceAndSeenAtOnce) {
  using bytes = std::string;
  struct write_op {
    uint32_t offset;
    bytes data;
  };
  struct {
    const char* name;
    bytes initial;
    uint32_t head;
    bool mappable;  // given a file system that rewrites in place
    std::vector<write_op> writes;
    bytes expected;
  } cases[] = {
      {"count rewritten after each appended record", bytes(8, '\0'), 8, true,
       {{8, "r1"}, {4, "\x01"}, {10, "r2"}, {4, "\x02"}},
       bytes(4, '\0') + "\x02" + bytes(3, '\0') + "r1r2"},
      {"writes across the end of the head", "abcdefgh", 4, true, {{2, "XYZ"}, {0, "1234"}}, "1234Zfgh"},
      {"writes past the end after a gap", "abcd", 4, true, {{6, "z"}, {1, "Q"}}, bytes("aQcd") + bytes(2, '\0') + "z"},
      {"head longer than the file: plain writes", "abc", 8, false, {{1, "B"}, {5, "F"}},
       bytes("aBc") + bytes(2, '\0') + "F"},
      {"no head asked for", "abcd", 0, false, {{0, "A"}}, "Abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    const std::string path = dir / "t.dbf";
    write_file(path, c.initial);
    {
      tk_disk_file file(path, tk_file::mode_update);
      const bool mapped = file.keep_head_mapped(c.head);
      EXPECT_EQ(mapped, c.mappable && maps_in_place(dir.path()));
      EXPECT_EQ(file.is_head_mapped(), mapped);
      for (const auto& w : c.writes) file.put_at(w.offset, w.data.data(), static_cast<uint32_t>(w.data.size()));
      // Another reader of the file sees every byte before it is closed.
      EXPECT_EQ(read_file(path), c.expected);
      bytes back(c.expected.size(), '?');
      file.get_at(0, back.data(), static_cast<uint32_t>(back.size()));
      EXPECT_EQ(back, c.expected);
    }
    EXPECT_EQ(read_file(path), c.expected);
  }
}

TEST(Files, ReadOnlyFileKeepsNoMappedHead) {
  temp_dir dir;
  write_file(dir / "t.dbf", "abcdefgh");
  tk_disk_file file(dir / "t.dbf", tk_file::mode_read);
  EXPECT_FALSE(file.keep_head_mapped(4));
  EXPECT_FALSE(file.is_head_mapped());
}

TEST(Files, NumbersAreLittleEndianAndZeroExtended) {
  for (kind k : {kind::disk, kind::memory}) {
    SCOPED_TRACE(kind_name(k));
    temp_dir dir;
    write_file(dir / "t.dbf", std::string("\x03\xff\x34\x12\x78\x56\x34\x12\xfe\xff\xff\xff", 12));
    auto file = open_file(k, dir / "t.dbf", tk_file::mode_read);
    EXPECT_EQ(file->get_byte(0), 3u);
    EXPECT_EQ(file->get_byte(1), 255u);
    EXPECT_EQ(file->get_word(2), 0x1234u);
    EXPECT_EQ(file->get_word(1), 0x34ffu);
    EXPECT_EQ(file->get_dword(4), 0x12345678u);
    EXPECT_EQ(file->get_dword(8), 0xfffffffeu);
    EXPECT_EQ(file->get_length(), 12u);
  }
}

TEST(Files, CreateTruncatesAndNamesAreMadeAbsolute) {
  for (kind k : {kind::disk, kind::memory}) {
    SCOPED_TRACE(kind_name(k));
    temp_dir dir;
    write_file(dir / "t.dbf", "old content");
    const std::string before = cwd();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    {
      auto file = open_file(k, "./sub/../t.dbf", tk_file::mode_create);
      EXPECT_EQ(file->name(), tk_fname(dir / "t.dbf").full_path());
      EXPECT_EQ(file->get_length(), 0u);
      EXPECT_TRUE(file->is_writable());
    }
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(read_file(dir / "t.dbf"), "");
  }
  EXPECT_EQ(internal_code_of([] { tk_disk_file f("", tk_file::mode_create); }), "746b5f66696c655c3230");
  EXPECT_EQ(internal_code_of([] { tk_memory_file f("", tk_file::mode_read); }), "746b5f66696c655c3230");
}

TEST(MemoryFile, LoadsWorksInMemoryAndWritesOnFlush) {
  temp_dir dir;
  const std::string name = dir / "t.dbf";
  write_file(name, "0123456789");
  tk_memory_file file(name, tk_file::mode_update);
  EXPECT_EQ(file.get_length(), 10u);
  file.put_at(12, "AB", 2);
  EXPECT_EQ(read_file(name), "0123456789") << "nothing reaches the disk before flush";
  file.flush();
  const std::string once = read_file(name);
  EXPECT_EQ(once, std::string("0123456789\0\0AB", 14));
  file.flush();
  EXPECT_EQ(read_file(name), once);

  file.set_size(4);
  EXPECT_EQ(file.get_length(), 4u);
  EXPECT_EQ(raised_by([&] { file.get_byte(4); }), read_failed);
  file.set_size(6);  // growing again gives zero bytes, not the old content
  EXPECT_EQ(file.get_word(4), 0u);
  file.flush();
  EXPECT_EQ(read_file(name), std::string("0123\0\0", 6));
}

TEST(MemoryFile, DestructorFlushesAWritableFile) {
  temp_dir dir;
  {
    tk_memory_file file(dir / "new.dbf", tk_file::mode_create);
    EXPECT_TRUE(file_exists(dir / "new.dbf"));
    file.put_at(0, "\x03header", 7);
  }
  EXPECT_EQ(read_file(dir / "new.dbf"), "\x03header");
  {
    tk_memory_file file(dir / "empty.dbf", tk_file::mode_create);  // never written
  }
  EXPECT_TRUE(file_exists(dir / "empty.dbf"));
  EXPECT_EQ(read_file(dir / "empty.dbf"), "");
}

TEST(MemoryFile, ReadOnlyFileIsNeverWritten) {
  temp_dir dir;
  write_file(dir / "t.dbf", "abc");
  {
    tk_memory_file file(dir / "t.dbf", tk_file::mode_read);
    file.put_at(0, "X", 1);  // in memory only
    EXPECT_EQ(file.get_byte(0), 'X');
    EXPECT_EQ(internal_code_of([&] { file.flush(); }), "746b5f66696c655c3633");
  }
  EXPECT_EQ(read_file(dir / "t.dbf"), "abc");
}

}  // namespace
