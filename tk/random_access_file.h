// Random-access files: read or write a run of bytes at an absolute offset,
// read little-endian 1-, 2- and 4-byte numbers, ask for the length.
//
// tk_disk_file works directly on the open file (positioned reads and writes,
// no buffering of its own); tk_memory_file loads the whole file, works in
// memory and writes it back in one piece with flush().
//
// Every I/O failure raises tk_exception (level 1) with one of four messages:
// tk_msg_open_failed, tk_msg_read_failed (also failed seeks and size
// queries), tk_msg_write_failed and tk_msg_bad_path. A read or write of zero
// bytes counts as a failure.
#ifndef TARNWELL_TK_RANDOM_ACCESS_FILE_H
#define TARNWELL_TK_RANDOM_ACCESS_FILE_H

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

extern const char* const tk_msg_write_failed;  // "Cannot write into file"
extern const char* const tk_msg_read_failed;   // "Error reading from file"
extern const char* const tk_msg_open_failed;   // "Error opening file"
extern const char* const tk_msg_bad_path;      // "Bad path or busy with another process"

class tk_file {
 public:
  // Open modes, made of two bits.
  static constexpr uint8_t mode_bit_writable = 1;
  static constexpr uint8_t mode_bit_create = 2;
  static constexpr uint8_t mode_read = 0;                    // an existing file, read only
  static constexpr uint8_t mode_update = mode_bit_writable;  // an existing file, read and write
  // Create or truncate, read and write.
  static constexpr uint8_t mode_create = mode_bit_writable | mode_bit_create;

  // An empty name is an internal error (tk_file line 20). The name is made
  // absolute. A read-only file must exist and be readable, otherwise
  // tk_msg_bad_path.
  tk_file(const std::string& name, uint8_t mode);
  virtual ~tk_file();
  tk_file(const tk_file&) = delete;
  tk_file& operator=(const tk_file&) = delete;

  virtual void get_at(uint32_t offset, void* buffer, uint32_t length) = 0;
  virtual uint8_t get_byte(uint32_t offset) = 0;
  virtual uint16_t get_word(uint32_t offset) = 0;
  virtual uint32_t get_dword(uint32_t offset) = 0;
  // Grows the file as needed; a gap before offset reads as zero bytes.
  virtual void put_at(uint32_t offset, const void* buffer, uint32_t length) = 0;
  virtual uint32_t get_length() = 0;

  const std::string& name() const noexcept { return m_name; }
  uint8_t mode() const noexcept { return m_mode; }
  bool is_writable() const noexcept { return (m_mode & mode_bit_writable) != 0; }

 protected:
  // The system's own handle of an open file: a descriptor on Linux, a
  // HANDLE on Windows, both held in an integer wide enough for either.
  using native_handle = std::intptr_t;
  static constexpr native_handle no_handle = -1;  // also INVALID_HANDLE_VALUE

  // Opens the file by the open mode (create truncates). no_handle on
  // failure, with errno set.
  native_handle open_by_mode() const;

  native_handle m_fd = no_handle;  // the open file, or no_handle
  uint8_t m_mode;
  std::string m_name;  // canonical (absolute) name
};

// The file kept open from construction to destruction; a missing file opened
// with mode_update raises tk_msg_open_failed. Its trace lines keep the
// class's earlier name, tk_stdio_file.
class tk_disk_file : public tk_file {
 public:
  tk_disk_file(const std::string& name, uint8_t mode);
  ~tk_disk_file() override;

  void get_at(uint32_t offset, void* buffer, uint32_t length) override;
  uint8_t get_byte(uint32_t offset) override;
  uint16_t get_word(uint32_t offset) override;
  uint32_t get_dword(uint32_t offset) override;
  void put_at(uint32_t offset, const void* buffer, uint32_t length) override;
  uint32_t get_length() override;

  // Keeps the first `length` bytes of a writable file mapped into memory,
  // for a header rewritten after every record: a put_at that falls wholly
  // inside them is then a store into the system's cache of the file rather
  // than a system call. Other readers see the bytes at once, and they reach
  // the disk with the rest of the file, just as after a write.
  // Done only where such a store cannot fail: the file already holds those
  // bytes, and its file system rewrites written bytes in place (ext2/3/4,
  // tmpfs), so no new space is needed. On a copy-on-write file system a full
  // disk would stop the process with a fault instead of raising
  // tk_msg_write_failed, so there, and wherever mapping fails, writes stay
  // writes. Returns whether the head is mapped.
  bool keep_head_mapped(uint32_t length);
  bool is_head_mapped() const noexcept { return m_head != nullptr; }

 private:
  void unmap_head() noexcept;

  char* m_head = nullptr;  // the mapped head, or nullptr
  uint32_t m_head_length = 0;
};

// The whole file in memory. The content reaches the disk through flush(),
// which the destructor of a writable memory file calls once more (a failure
// there is traced, not raised: call flush() yourself to see it).
class tk_memory_file : public tk_file {
 public:
  tk_memory_file(const std::string& name, uint8_t mode);
  ~tk_memory_file() override;

  void get_at(uint32_t offset, void* buffer, uint32_t length) override;
  uint8_t get_byte(uint32_t offset) override;
  uint16_t get_word(uint32_t offset) override;
  uint32_t get_dword(uint32_t offset) override;
  void put_at(uint32_t offset, const void* buffer, uint32_t length) override;
  uint32_t get_length() override { return static_cast<uint32_t>(m_buffer.size()); }

  // Grows with zero bytes, or shrinks.
  void set_size(uint32_t size);
  // Writes the whole buffer over the file. Flushing a file not opened
  // writable is an internal error (tk_file line 63).
  void flush();

  const uint8_t* data() const noexcept { return m_buffer.data(); }

 private:
  void initialize();
  void check_range(uint32_t offset, uint32_t length) const;

  std::vector<uint8_t> m_buffer;
};

#endif
