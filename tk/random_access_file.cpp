#include "tk/random_access_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstring>

#include "tk/byte_order.h"
#include "tk/exceptions.h"
#include "tk/paths.h"
#include "tk/trace_log.h"

// The source name of this file's internal-error codes. Users quote the codes,
// so it stays as it is whatever happens to the file's name or code.
constexpr char kLocation[] = "tk_file";

const char* const tk_msg_write_failed = "Cannot write into file";
const char* const tk_msg_read_failed = "Error reading from file";
const char* const tk_msg_open_failed = "Error opening file";
const char* const tk_msg_bad_path = "Bad path or busy with another process";

namespace {

// Raises one of the four file messages. The system's own explanation goes to
// the trace only: the user sees the message of the table.
[[noreturn]] void fail(const char* message, int system_error) {
  if (system_error != 0) tk_trace(2, "System error %d: %s", system_error, std::strerror(system_error));
  throw tk_exception(message, el_serious);
}

// pread/pwrite until done or failed; short transfers (signals, huge
// requests) are resumed. True when every byte moved.
bool read_fully(int fd, void* buffer, std::size_t length, off_t offset) {
  auto* p = static_cast<char*>(buffer);
  while (length > 0) {
    const ssize_t n = pread(fd, p, length, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

bool write_fully(int fd, const void* buffer, std::size_t length, off_t offset) {
  const auto* p = static_cast<const char*>(buffer);
  while (length > 0) {
    const ssize_t n = pwrite(fd, p, length, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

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
    const int fd = open(m_name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    const bool readable = fd >= 0 && fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    const int err = errno;
    if (fd >= 0) close(fd);
    if (!readable) fail(tk_msg_bad_path, err);
  }
}

tk_file::~tk_file() {
  tk_trace(2, "tk_file::~tk_file");
  if (m_fd >= 0) close(m_fd);
}

int tk_file::open_by_mode() const {
  int flags = O_RDONLY;
  if ((m_mode & mode_create) == mode_create) {
    flags = O_RDWR | O_CREAT | O_TRUNC;
  } else if (is_writable()) {
    flags = O_RDWR;
  }
  const int fd = open(m_name.c_str(), flags | O_CLOEXEC, 0666);
  if (fd >= 0) {
    // A folder opens read-only here; it is not a file to work on.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      close(fd);
      errno = EISDIR;
      return -1;
    }
  }
  return fd;
}

// --- tk_disk_file ---------------------------------------------------------

tk_disk_file::tk_disk_file(const std::string& name, uint8_t mode) : tk_file(name, mode) {
  m_fd = open_by_mode();
  if (m_fd < 0) fail(tk_msg_open_failed, errno);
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
  if (fstatfs(m_fd, &fs) != 0 || (fs.f_type != ext_magic && fs.f_type != tmpfs_magic)) return false;
  struct stat st;
  if (fstat(m_fd, &st) != 0 || st.st_size < static_cast<off_t>(length)) return false;
  void* head = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
  if (head == MAP_FAILED) return false;
  m_head = static_cast<char*>(head);
  m_head_length = length;
  return true;
#else
  return false;
#endif
}

void tk_disk_file::unmap_head() noexcept {
  if (m_head != nullptr) munmap(m_head, m_head_length);
  m_head = nullptr;
  m_head_length = 0;
}

uint32_t tk_disk_file::get_length() {
  tk_trace(1, "tk_stdio_file::get_length");
  struct stat st;
  if (fstat(m_fd, &st) != 0) fail(tk_msg_read_failed, errno);
  // Offsets are 32-bit: a longer file cannot be worked on.
  if (st.st_size > static_cast<off_t>(UINT32_MAX)) fail(tk_msg_read_failed, EFBIG);
  const auto length = static_cast<uint32_t>(st.st_size);
  tk_trace(1, "Got file size: %d", static_cast<int>(length));
  return length;
}

void tk_disk_file::get_at(uint32_t offset, void* buffer, uint32_t length) {
  tk_trace(1, "tk_stdio_file::get_at(%d,%d)", static_cast<int>(offset), static_cast<int>(length));
  check_read_range(offset, length, get_length());
  if (length == 0) fail(tk_msg_read_failed, 0);
  if (!read_fully(m_fd, buffer, length, offset)) fail(tk_msg_read_failed, errno);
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
  if (!write_fully(m_fd, buffer, length, offset)) fail(tk_msg_write_failed, errno);
}

// --- tk_memory_file --------------------------------------------------------

tk_memory_file::tk_memory_file(const std::string& name, uint8_t mode) : tk_file(name, mode) {
  tk_trace(2, "tk_memory_file::ctor");
  initialize();
}

void tk_memory_file::initialize() {
  tk_trace(1, "tk_memory_file::initialize");
  const int fd = open_by_mode();
  if (fd < 0) fail(tk_msg_open_failed, errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size > static_cast<off_t>(UINT32_MAX)) {
    const int err = errno;
    close(fd);
    fail(tk_msg_read_failed, err);
  }
  m_buffer.resize(static_cast<std::size_t>(st.st_size));
  const bool ok = m_buffer.empty() || read_fully(fd, m_buffer.data(), m_buffer.size(), 0);
  const int err = errno;
  close(fd);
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
  const int fd = open(m_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(tk_msg_open_failed, errno);
  const bool ok = m_buffer.empty() || write_fully(fd, m_buffer.data(), m_buffer.size(), 0);
  int err = errno;
  if (close(fd) != 0 && ok) {
    err = errno;
    fail(tk_msg_write_failed, err);
  }
  if (!ok) fail(tk_msg_write_failed, err);
}
