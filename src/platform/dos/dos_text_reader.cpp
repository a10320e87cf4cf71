// Reading a DOS text file line by line.

#include "platform/dos.hpp"

namespace qz::platform {

namespace {

constexpr std::uint32_t kChunk = 4096;
constexpr int kCtrlZ = 0x1A;

}  // namespace

std::uint16_t DosTextReader::open(std::string_view path) {
  close();
  error_ = dos_.open(path, dos_mode::kRead, handle_);
  open_ = error_ == 0;
  atEnd_ = false;
  buffer_.clear();
  pos_ = 0;
  return error_;
}

void DosTextReader::close() {
  if (open_) dos_.close(handle_);
  open_ = false;
  atEnd_ = true;
  buffer_.clear();
  pos_ = 0;
}

int DosTextReader::nextByte() {
  if (atEnd_ || !open_) return -1;
  if (pos_ == buffer_.size()) {
    buffer_.resize(kChunk);
    std::uint32_t got = 0;
    const std::uint16_t err = dos_.read(handle_, buffer_.data(), kChunk, got);
    buffer_.resize(got);
    pos_ = 0;
    if (err) error_ = err;
    if (err || got == 0) {
      atEnd_ = true;
      return -1;
    }
  }
  const int b = buffer_[pos_];
  if (b == kCtrlZ) {
    // Ctrl-Z ends a text file: nothing after it is read.
    atEnd_ = true;
    return -1;
  }
  ++pos_;
  return b;
}

bool DosTextReader::eof() {
  if (atEnd_ || !open_) return true;
  if (pos_ < buffer_.size()) {
    if (buffer_[pos_] == kCtrlZ) atEnd_ = true;
    return atEnd_;
  }
  // Look ahead without consuming.
  const int b = nextByte();
  if (b < 0) return true;
  --pos_;
  return false;
}

bool DosTextReader::readLine(std::string& line, std::size_t maxLength) {
  line.clear();
  if (eof()) return false;
  for (;;) {
    const int b = nextByte();
    if (b < 0 || b == '\n') break;
    if (b == '\r') {
      // CR LF ends the line; a CR on its own is part of the text.
      if (!eof() && buffer_[pos_] == '\n') {
        ++pos_;
        break;
      }
    }
    // Beyond the caller's maximum the rest of the line is skipped.
    if (line.size() < maxLength) line.push_back(static_cast<char>(b));
  }
  return true;
}

}  // namespace qz::platform
