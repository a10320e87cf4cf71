#pragma once
// The scanner's matching: every pattern part's anchor goes into one index; each file is
// read once, in blocks, and every place where an anchor starts is checked against the
// whole part and its place. Bytes around a block border are kept, so patterns that
// straddle two blocks are found like any other. Whole-file hashes are computed while the
// file is read, and only for files whose size some hash signature names.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.hpp"
#include "tools/qzscan/anchor_index.hpp"
#include "tools/qzscan/file_digest.hpp"
#include "tools/qzscan/signature_table.hpp"

namespace qz::tools::qzscan {

struct Detection {
  std::size_t signature = 0;  // index into the engine's signatures
  std::int64_t offset = 0;    // where the pattern starts in the file (0 for a hash)
};

// The entry point of a program from its first bytes: the CS:IP of an MZ executable, the
// target of a leading near or short jump, otherwise 0.
std::int64_t entryPointOf(std::string_view head);

class ScanEngine {
 public:
  explicit ScanEngine(SignatureTable table);
  explicit ScanEngine(const std::vector<Signature>& signatures);

  const SignatureTable& table() const { return table_; }
  std::size_t size() const { return table_.size(); }
  std::string_view name(std::size_t signature) const { return table_.name(signature); }
  // Anchors probed at every 4th position, and those probed at every position.
  const AnchorIndex& wideIndex() const { return wide_; }
  const AnchorIndex& narrowIndex() const { return narrow_; }
  std::size_t keepBytes() const { return keep_; }

  // Bytes read at a time.
  std::size_t blockSize = 256 * 1024;

  // Detections in a file read through the DOS services; DOS error code or 0. bytes: how
  // many were read.
  std::uint16_t scanFile(platform::Dos& dos, std::string_view path,
                         std::vector<Detection>& detections, std::uint64_t& bytes) const;
  // Detections in content held in memory (fed in blocks the same way as a file).
  std::vector<Detection> scanBytes(std::string_view content) const;

 private:
  SignatureTable table_;
  AnchorIndex wide_;
  AnchorIndex narrow_;
  std::size_t keep_ = 0;  // bytes of the past a pending check may still need
};

// The state of one file's scan: feed the bytes in order, then finish.
class StreamScan {
 public:
  // fileSize: the size the file is expected to have (which hashes to compute).
  StreamScan(const ScanEngine& engine, std::uint64_t fileSize);
  void feed(const std::uint8_t* data, std::size_t n);
  std::vector<Detection> finish();

 private:
  struct Pending {
    std::uint32_t unit;
    std::int64_t anchorStart;
  };
  // A part of a pattern with open gaps, found: the latest start and earliest end it allows
  // (for the first part, the start that fits the pattern's place).
  struct PartHit {
    std::uint32_t signature;
    std::uint16_t part;
    std::uint32_t gapMin;
    std::int64_t latestStart;
    std::int64_t earliestEnd;
  };
  struct EndStart {
    std::uint32_t signature;
    std::int64_t start;
  };
  void settlePending(bool atEnd);
  void settle(const PatternUnit& unit, std::int64_t anchorStart);
  bool verify(const PatternUnit& unit, std::int64_t anchorStart);
  bool fragmentAt(const FragmentView& fragment, std::int64_t at) const;
  bool found(std::uint32_t signature) const;
  void detect(std::uint32_t signature, std::int64_t offset);
  void settleParts();

  const ScanEngine& engine_;
  const SignatureTable& table_;
  std::vector<std::uint8_t> window_;  // the bytes from base_ on
  std::int64_t base_ = 0;
  std::int64_t frontier_ = 0;  // the next position where an anchor may start
  std::int64_t fed_ = 0;
  std::string head_;
  std::optional<std::int64_t> entryPoint_;
  std::vector<Pending> pending_;
  std::vector<Detection> detections_;
  std::vector<PartHit> partHits_;
  std::vector<EndStart> endStarts_;
  FileDigest digest_;
  // Scratch of verify: the unit's fragments, and the starts and ends it allows.
  std::vector<FragmentView> views_;
  std::vector<std::int64_t> starts_, ends_, next_;
};

}  // namespace qz::tools::qzscan
