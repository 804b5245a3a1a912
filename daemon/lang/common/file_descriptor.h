// Ownership of an open file descriptor.
#pragma once

#include <unistd.h>

#include <utility>

namespace quillmet::common {

// Closes the descriptor it holds when it is reset or destroyed; a negative
// value holds none. The outcome of close is ignored: nothing is ever written
// through these descriptors, so a failed close loses nothing.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ~FileDescriptor() { Reset(); }

  int get() const { return fd_; }

  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace quillmet::common
