#pragma once
// Host descriptors of the DOS layer: an owning descriptor, and the /proc names through which
// a call that only takes a path reaches exactly the file or folder a descriptor stands for.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <utility>

namespace qz::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // A second descriptor of the same open file (-1 when the host refuses).
  UniqueFd duplicate() const { return UniqueFd(fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1); }

 private:
  int fd_ = -1;
};

// "/proc/self/fd/N" or "/proc/self/fd/N/name": the kernel resolves the descriptor's part to
// the very file or folder it was opened on, whatever was renamed since.
class FdPath {
 public:
  explicit FdPath(int fd) { std::snprintf(text_, sizeof text_, "/proc/self/fd/%d", fd); }
  FdPath(int dirFd, std::string_view name) {
    const int n = std::snprintf(text_, sizeof text_, "/proc/self/fd/%d/%.*s", dirFd,
                                static_cast<int>(name.size()), name.data());
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof text_) text_[0] = '\0';
  }
  const char* c_str() const { return text_; }

 private:
  char text_[320];
};

}  // namespace qz::platform
