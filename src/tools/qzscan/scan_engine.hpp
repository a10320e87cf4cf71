#pragma once
// The scanner's matching: every signature's anchor goes into one filter; each file is read
// once, in blocks, and every place where an anchor may start is checked against the whole
// pattern and its place. Bytes around a block border are kept, so patterns that straddle two blocks
// are found like any other.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "tools/qzscan/anchor_filter.hpp"
#include "tools/qzscan/scan_signature.hpp"

namespace qz::tools::qzscan {

struct Detection {
  std::size_t signature = 0;  // index into the engine's signatures
  std::int64_t offset = 0;    // where the pattern starts in the file
};

// The entry point of a program from its first bytes: the CS:IP of an MZ executable, the
// target of a leading near or short jump, otherwise 0.
std::int64_t entryPointOf(std::string_view head);

class ScanEngine {
 public:
  explicit ScanEngine(std::vector<Signature> signatures);

  const std::vector<Signature>& signatures() const { return signatures_; }
  const AnchorFilter& filter() const { return filter_; }
  std::size_t keepBytes() const { return keep_; }

  // Bytes read at a time.
  std::size_t blockSize = 256 * 1024;

  // Detections in a file read through the DOS services; DOS error code or 0.
  std::uint16_t scanFile(platform::Dos& dos, std::string_view path,
                         std::vector<Detection>& detections) const;
  // Detections in content held in memory (fed in blocks the same way as a file).
  std::vector<Detection> scanBytes(std::string_view content) const;

 private:
  std::vector<Signature> signatures_;
  AnchorFilter filter_;
  std::size_t keep_ = 0;  // bytes of the past a pending check may still need
};

// The state of one file's scan: feed the bytes in order, then finish.
class StreamScan {
 public:
  explicit StreamScan(const ScanEngine& engine);
  void feed(const std::uint8_t* data, std::size_t n);
  std::vector<Detection> finish();

 private:
  struct Pending {
    std::size_t signature;
    std::int64_t anchorStart;
  };
  void onAnchor(std::size_t signature, std::int64_t anchorStart);
  void settlePending(bool atEnd);
  std::optional<std::int64_t> verify(const Signature& sig, std::int64_t anchorStart) const;
  bool fragmentAt(const Fragment& fragment, std::int64_t at) const;

  const ScanEngine& engine_;
  std::vector<std::uint8_t> window_;  // the bytes from base_ on
  std::int64_t base_ = 0;
  std::int64_t frontier_ = 0;  // the next position where an anchor may start
  std::string head_;
  std::optional<std::int64_t> entryPoint_;
  std::vector<Pending> pending_;
  std::vector<char> found_;
  std::vector<Detection> detections_;
};

}  // namespace qz::tools::qzscan
