#include "tk/random_access_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstring>

#include "tk/byte_order.h"
#include "tk/exceptions.h"
#include "tk/paths.h"
#include "tk/system.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "tk_file";

const char* const tk_msg_write_failed = "Cannot write into file";
const char* const tk_msg_read_failed = "Error reading from file";
const char* const tk_msg_open_failed = "Error opening file";
const char* const tk_msg_bad_path = "Bad path or busy with another process";

namespace {

using native_handle = std::intptr_t;
constexpr native_handle no_handle = -1;

// What the system said about the last failed call: errno, or on Windows the
// Win32 error code. Only traced.
int last_system_error() {
#ifdef _WIN32
  return static_cast<int>(GetLastError());
#else
  return errno;
#endif
}

// Raises one of the four file messages. The system's own explanation goes to
// the trace only: the user sees the message of the table.
[[noreturn]] void fail(const char* message, int system_error) {
#ifdef _WIN32
  if (system_error != 0) tk_trace(2, "System error %d", system_error);
#else
  if (system_error != 0) tk_trace(2, "System error %d: %s", system_error, std::strerror(system_error));
#endif
  throw tk_exception(message, el_serious);
}

// The open modes the files use; rewrite creates or truncates for writing
// only.
enum class open_kind { read, update, create, rewrite };

#ifdef _WIN32

HANDLE as_handle(native_handle handle) { return reinterpret_cast<HANDLE>(handle); }

// Every share mode: other programs may read the table while it is written,
// and the name may change while the file is open, as on Linux.
native_handle open_native(const std::string& name, open_kind kind) {
  const std::wstring wide = tk_to_wide(name);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_DIRECTORY);
    return no_handle;
  }
  const DWORD rights = kind == open_kind::read      ? GENERIC_READ
                       : kind == open_kind::rewrite ? GENERIC_WRITE
                                                    : GENERIC_READ | GENERIC_WRITE;
  const DWORD disposition = kind == open_kind::create || kind == open_kind::rewrite ? CREATE_ALWAYS : OPEN_EXISTING;
  const HANDLE handle = CreateFileW(wide.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return reinterpret_cast<native_handle>(handle);
}

bool close_native(native_handle handle) { return CloseHandle(as_handle(handle)) != 0; }

bool size_native(native_handle handle, uint64_t& size) {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(as_handle(handle), &length)) return false;
  size = static_cast<uint64_t>(length.QuadPart);
  return true;
}

// One positioned transfer of at most a DWORD's worth; the offset travels in
// the OVERLAPPED block, so no shared file pointer is involved.
template <typename Transfer>
bool transfer_fully(native_handle handle, char* p, std::size_t length, uint64_t offset, Transfer transfer) {
  constexpr std::size_t kLargestTransfer = 1u << 30;
  while (length > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD asked = static_cast<DWORD>(length < kLargestTransfer ? length : kLargestTransfer);
    DWORD moved = 0;
    if (!transfer(as_handle(handle), p, asked, &moved, &at) || moved == 0) return false;
    p += moved;
    length -= moved;
    offset += moved;
  }
  return true;
}

bool read_fully(native_handle handle, void* buffer, std::size_t length, uint64_t offset) {
  return transfer_fully(handle, static_cast<char*>(buffer), length, offset,
                        [](HANDLE h, char* p, DWORD n, DWORD* moved, OVERLAPPED* at) {
                          return ReadFile(h, p, n, moved, at) != 0;
                        });
}

// A write past the end leaves a gap the system fills with zero bytes.
bool write_fully(native_handle handle, const void* buffer, std::size_t length, uint64_t offset) {
  return transfer_fully(handle, static_cast<char*>(const_cast<void*>(buffer)), length, offset,
                        [](HANDLE h, char* p, DWORD n, DWORD* moved, OVERLAPPED* at) {
                          return WriteFile(h, p, n, moved, at) != 0;
                        });
}

#else

native_handle open_native(const std::string& name, open_kind kind) {
  int flags = O_RDONLY;
  if (kind == open_kind::create) {
    flags = O_RDWR | O_CREAT | O_TRUNC;
  } else if (kind == open_kind::rewrite) {
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  } else if (kind == open_kind::update) {
    flags = O_RDWR;
  }
  const int fd = open(name.c_str(), flags | O_CLOEXEC, 0666);
  if (fd >= 0) {
    // A folder opens read-only here; it is not a file to work on.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      close(fd);
      errno = EISDIR;
      return no_handle;
    }
  }
  return fd;
}

// A failed close can be the first news of a failed write (a full quota, a
// lost network share).
bool close_native(native_handle handle) { return close(static_cast<int>(handle)) == 0; }

bool size_native(native_handle handle, uint64_t& size) {
  struct stat st;
  if (fstat(static_cast<int>(handle), &st) != 0) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

// pread/pwrite until done or failed; short transfers (signals, huge
// requests) are resumed. True when every byte moved.
bool read_fully(native_handle handle, void* buffer, std::size_t length, uint64_t offset) {
  auto* p = static_cast<char*>(buffer);
  while (length > 0) {
    const ssize_t n = pread(static_cast<int>(handle), p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool write_fully(native_handle handle, const void* buffer, std::size_t length, uint64_t offset) {
  const auto* p = static_cast<const char*>(buffer);
  while (length > 0) {
    const ssize_t n = pwrite(static_cast<int>(handle), p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<std::size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

#endif

// The range check shared by both kinds of file; computed in 64 bits so an
// offset near the top of the 32-bit range cannot wrap past it.
void check_read_range(uint32_t offset, uint32_t length, uint32_t size) {
  if (static_cast<uint64_t>(offset) + length > size) {
    tk_trace(2, "Reading out of range: offset=%d, length=%d, file size=%d", static_cast<int>(offset),
             static_cast<int>(length), static_cast<int>(size));
    fail(tk_msg_read_failed, 0);
  }
}

}  // namespace

tk_file::tk_file(const std::string& name, uint8_t mode) : m_mode(mode) {
  tk_trace(2, "tk_file::tk_file(%s)", name.c_str());
  TK_ASSERT_AT(!name.empty(), kLocation, 20);
  m_name = tk_fname(name).full_path();
  tk_trace(2, "Canonized file name: %s", m_name.c_str());
  if (!is_writable()) {
    const native_handle handle = open_native(m_name, open_kind::read);
    const int err = last_system_error();
    if (handle == no_handle) fail(tk_msg_bad_path, err);
    close_native(handle);
  }
}

tk_file::~tk_file() {
  tk_trace(2, "tk_file::~tk_file");
  if (m_fd != no_handle) close_native(m_fd);
}

tk_file::native_handle tk_file::open_by_mode() const {
  if ((m_mode & mode_create) == mode_create) return open_native(m_name, open_kind::create);
  return open_native(m_name, is_writable() ? open_kind::update : open_kind::read);
}

// --- tk_disk_file ---------------------------------------------------------

tk_disk_file::tk_disk_file(const std::string& name, uint8_t mode) : tk_file(name, mode) {
  m_fd = open_by_mode();
  if (m_fd == no_handle) fail(tk_msg_open_failed, last_system_error());
}

tk_disk_file::~tk_disk_file() { unmap_head(); }

bool tk_disk_file::keep_head_mapped(uint32_t length) {
  unmap_head();
  if (!is_writable() || length == 0) return false;
#if defined(__linux__)
  // File systems that rewrite a written block in place; see the header.
  constexpr long ext_magic = 0xEF53;
  constexpr long tmpfs_magic = 0x01021994;
  struct statfs fs;
  const int fd = static_cast<int>(m_fd);
  if (fstatfs(fd, &fs) != 0 || (fs.f_type != ext_magic && fs.f_type != tmpfs_magic)) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(length)) return false;
  void* head = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (head == MAP_FAILED) return false;
  m_head = static_cast<char*>(head);
  m_head_length = length;
  return true;
#else
  return false;
#endif
}

void tk_disk_file::unmap_head() noexcept {
#ifndef _WIN32
  if (m_head != nullptr) munmap(m_head, m_head_length);
#endif
  m_head = nullptr;
  m_head_length = 0;
}

uint32_t tk_disk_file::get_length() {
  tk_trace(1, "tk_stdio_file::get_length");
  uint64_t size = 0;
  if (!size_native(m_fd, size)) fail(tk_msg_read_failed, last_system_error());
  // Offsets are 32-bit: a longer file cannot be worked on.
  if (size > UINT32_MAX) fail(tk_msg_read_failed, EFBIG);
  const auto length = static_cast<uint32_t>(size);
  tk_trace(1, "Got file size: %d", static_cast<int>(length));
  return length;
}

void tk_disk_file::get_at(uint32_t offset, void* buffer, uint32_t length) {
  tk_trace(1, "tk_stdio_file::get_at(%d,%d)", static_cast<int>(offset), static_cast<int>(length));
  check_read_range(offset, length, get_length());
  if (length == 0) fail(tk_msg_read_failed, 0);
  if (!read_fully(m_fd, buffer, length, offset)) fail(tk_msg_read_failed, last_system_error());
}

uint8_t tk_disk_file::get_byte(uint32_t offset) {
  uint8_t b[1] = {0};
  get_at(offset, b, 1);
  return b[0];
}

uint16_t tk_disk_file::get_word(uint32_t offset) {
  uint8_t b[2] = {0, 0};
  get_at(offset, b, 2);
  return tk_get_le16(b);
}

uint32_t tk_disk_file::get_dword(uint32_t offset) {
  uint8_t b[4] = {0, 0, 0, 0};
  get_at(offset, b, 4);
  return tk_get_le32(b);
}

void tk_disk_file::put_at(uint32_t offset, const void* buffer, uint32_t length) {
  tk_trace(1, "tk_stdio_file::put_at(%d,%d)", static_cast<int>(offset), static_cast<int>(length));
  if (length == 0) fail(tk_msg_write_failed, 0);
  if (static_cast<uint64_t>(offset) + length <= m_head_length) {
    std::memcpy(m_head + offset, buffer, length);
    return;
  }
  // A write past the end leaves a gap the system fills with zero bytes; the
  // length check only serves the trace. Skipped when nobody listens: it
  // costs a system call on the path that appends every record.
  if (tk_trace_wanted(1) && offset > get_length()) tk_trace(1, "padding with nulls...");
  if (!write_fully(m_fd, buffer, length, offset)) fail(tk_msg_write_failed, last_system_error());
}

// --- tk_memory_file --------------------------------------------------------

tk_memory_file::tk_memory_file(const std::string& name, uint8_t mode) : tk_file(name, mode) {
  tk_trace(2, "tk_memory_file::ctor");
  initialize();
}

void tk_memory_file::initialize() {
  tk_trace(1, "tk_memory_file::initialize");
  const native_handle handle = open_by_mode();
  if (handle == no_handle) fail(tk_msg_open_failed, last_system_error());
  uint64_t size = 0;
  if (!size_native(handle, size) || size > UINT32_MAX) {
    const int err = last_system_error();
    close_native(handle);
    fail(tk_msg_read_failed, err);
  }
  m_buffer.resize(static_cast<std::size_t>(size));
  const bool ok = m_buffer.empty() || read_fully(handle, m_buffer.data(), m_buffer.size(), 0);
  const int err = last_system_error();
  close_native(handle);
  if (!ok) fail(tk_msg_read_failed, err);
}

tk_memory_file::~tk_memory_file() {
  tk_trace(2, "tk_memory_file::~tk_memory_file");
  if (is_writable()) {
    // A destructor cannot raise; the owner's own flush() reports failures.
    try {
      flush();
    } catch (const tk_exception& e) {
      tk_trace(3, "Error:\n%s", e.what());
    }
  }
}

void tk_memory_file::check_range(uint32_t offset, uint32_t length) const {
  check_read_range(offset, length, static_cast<uint32_t>(m_buffer.size()));
}

void tk_memory_file::get_at(uint32_t offset, void* buffer, uint32_t length) {
  tk_trace(1, "tk_memory_file::get_at(%d,%d)", static_cast<int>(offset), static_cast<int>(length));
  check_range(offset, length);
  if (length == 0) fail(tk_msg_read_failed, 0);
  std::memcpy(buffer, m_buffer.data() + offset, length);
}

uint8_t tk_memory_file::get_byte(uint32_t offset) {
  check_range(offset, 1);
  return m_buffer[offset];
}

uint16_t tk_memory_file::get_word(uint32_t offset) {
  check_range(offset, 2);
  return tk_get_le16(m_buffer.data() + offset);
}

uint32_t tk_memory_file::get_dword(uint32_t offset) {
  check_range(offset, 4);
  return tk_get_le32(m_buffer.data() + offset);
}

void tk_memory_file::put_at(uint32_t offset, const void* buffer, uint32_t length) {
  tk_trace(1, "tk_memory_file::put_at(%d,%d)", static_cast<int>(offset), static_cast<int>(length));
  if (length == 0) fail(tk_msg_write_failed, 0);
  const uint64_t end = static_cast<uint64_t>(offset) + length;
  if (end > UINT32_MAX) fail(tk_msg_write_failed, EFBIG);
  if (end > m_buffer.size()) set_size(static_cast<uint32_t>(end));
  std::memcpy(m_buffer.data() + offset, buffer, length);
}

void tk_memory_file::set_size(uint32_t size) {
  tk_trace(1, "tk_memory_file::set_size(%d)", static_cast<int>(size));
  // Growing fills the new tail with zero bytes; shrinking keeps the storage.
  m_buffer.resize(size);
}

void tk_memory_file::flush() {
  tk_trace(1, "tk_memory_file::flush");
  TK_ASSERT_AT(is_writable(), kLocation, 63);
  const native_handle handle = open_native(m_name, open_kind::rewrite);
  if (handle == no_handle) fail(tk_msg_open_failed, last_system_error());
  const bool ok = m_buffer.empty() || write_fully(handle, m_buffer.data(), m_buffer.size(), 0);
  int err = last_system_error();
  if (!close_native(handle) && ok) {
    err = last_system_error();
    fail(tk_msg_write_failed, err);
  }
  if (!ok) fail(tk_msg_write_failed, err);
}
