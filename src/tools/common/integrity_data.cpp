/*
 * Builds, stores and reads the integrity checker's signature records. recordFromFile streams a
 * program through a per-thread block buffer, hashing it with Sha256 while RecoveryCollector keeps
 * the bytes needed for recovery. encodeSignatures lays the records out little-endian and closes
 * them with a SHA-256 of everything before. decodeSignatures verifies that trailing hash, the
 * magic and the version, then parses each record with Reader and rejects the whole file on any
 * inconsistency. findRecord and RecordIndex look names up without regard to ASCII case.
 */
#include "tools/common/integrity_data.hpp"

#include <algorithm>
#include <cstring>

#include "platform/dos_types.hpp"
#include "tools/common/dos_tree.hpp"
#include "tools/common/safe_write.hpp"

namespace qz::tools {

namespace {

constexpr char kMagic[8] = {'Q', 'Z', 'B', '-', 'S', 'I', 'G', '\x1A'};
constexpr std::uint16_t kVersion = 1;
// Files are read in blocks of 256 KiB.
constexpr std::size_t kBlock = 256 * 1024;

std::vector<char>& blockBuffer() {
  // One buffer per thread, reused by recordFromFile and digestOfFile.
  thread_local std::vector<char> buffer(kBlock);
  return buffer;
}

// Little-endian: 0x1234 is written as 0x34 then 0x12.
void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Reads little-endian values from a byte string, remembering whether it ran short.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == bytes_.size(); }
  std::string_view take(std::size_t n) {
    // Once a take falls short, every later take returns empty too, and u8, u16 and u32 return 0.
    // The subtraction form cannot overflow.
    if (!ok_ || bytes_.size() - pos_ < n) {
      ok_ = false;
      return {};
    }
    auto part = bytes_.substr(pos_, n);
    pos_ += n;
    return part;
  }
  std::uint8_t u8() {
    auto p = take(1);
    return p.empty() ? 0 : static_cast<std::uint8_t>(p[0]);
  }
  std::uint16_t u16() {
    auto p = take(2);
    return p.size() < 2 ? 0
                        : static_cast<std::uint16_t>(static_cast<std::uint8_t>(p[0]) |
                                                     (static_cast<std::uint8_t>(p[1]) << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t lo = u16();
    return lo | (std::uint32_t{u16()} << 16);
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Gathers the recovery data while the content streams past.
class RecoveryCollector {
 public:
  void feed(std::uint64_t offset, const char* data, std::size_t n) {
    // Keeps the first kPlainRecoveryBytes of the file, however they are split across blocks.
    if (offset < kPlainRecoveryBytes) {
      const std::size_t take =
          std::min<std::size_t>(n, kPlainRecoveryBytes - static_cast<std::size_t>(offset));
      head_.append(data, take);
    }
    // The MZ decision is made once, as soon as enough header bytes are in.
    if (!imageKnown_ && head_.size() >= kMzHeaderBytes) {
      imageKnown_ = true;
      mz_ = looksLikeMz(head_);
      imageOffset_ = mz_ ? imageWordOffset(head_) : 0;
    }
    if (mz_) {
      // Copies the two bytes at imageOffset_ from whichever block holds them, even when they fall
      // on either side of a block boundary.
      for (std::uint64_t at = imageOffset_; at < imageOffset_ + 2; ++at) {
        if (at >= offset && at < offset + n) image_[at - imageOffset_] = data[at - offset];
      }
    }
  }
  void finish(ProgramRecord& r) const {
    r.mz = mz_;
    if (mz_) {
      // MZ programs keep the header plus the two image bytes; other files keep the plain head.
      r.recovery = head_.substr(0, kMzHeaderBytes);
      r.recovery.append(image_, 2);
    } else {
      r.recovery = head_;
    }
  }

 private:
  std::string head_;
  bool imageKnown_ = false;
  bool mz_ = false;
  std::uint64_t imageOffset_ = 0;
  char image_[2] = {0, 0};
};

}  // namespace

bool isProgramName(std::string_view name) {
  static const char* const kExtensions[] = {"EXE", "COM", "SYS", "BIN", "OVL",
                                            "OVR", "DRV", "DLL", "BAT"};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = upperAscii(name.substr(dot + 1));
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](const char* e) { return ext == e; });
}

bool looksLikeMz(std::string_view bytes) {
  // Either byte order of the signature is accepted, and the header must be complete.
  return bytes.size() >= kMzHeaderBytes &&
         ((bytes[0] == 'M' && bytes[1] == 'Z') || (bytes[0] == 'Z' && bytes[1] == 'M'));
}

std::uint32_t imageWordOffset(std::string_view header) {
  // With fewer than 10 bytes there is no header size field, and 1 is returned.
  if (header.size() < 10) return 1;
  const std::uint32_t paragraphs =
      static_cast<std::uint8_t>(header[8]) | (static_cast<std::uint8_t>(header[9]) << 8);
  // Bytes 8 and 9 give the header size in 16-byte paragraphs: 0x0020 paragraphs gives 32 * 16 + 1
  // = 513.
  return paragraphs * 16 + 1;
}

std::uint16_t recordFromFile(platform::Dos& dos, std::string_view path,
                             const platform::DosFindEntry& entry, ProgramRecord& record) {
  // The record is reset first, so an early error return leaves only the listed name and stamp.
  record = ProgramRecord{};
  record.name = entry.name;
  record.date = entry.date();
  record.time = entry.time();
  std::uint16_t handle = 0;
  if (std::uint16_t e = dos.open(path, platform::dos_mode::kRead, handle)) return e;
  // The stamp of the file as it is read, not as it was listed: it may have changed since.
  std::uint16_t date = 0, time = 0;
  // If getFTime fails, the listed stamp stays.
  if (dos.getFTime(handle, date, time) == 0) {
    record.date = date;
    record.time = time;
  }
  std::vector<char>& buffer = blockBuffer();
  Sha256 hash;
  RecoveryCollector collector;
  std::uint64_t offset = 0;
  std::uint16_t e = 0;
  for (;;) {
    std::uint32_t got = 0;
    e = dos.read(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()), got);
    // A read error or a zero-byte read ends the stream.
    if (e || got == 0) break;
    hash.update(buffer.data(), got);
    collector.feed(offset, buffer.data(), got);
    offset += got;
  }
  // The handle is closed on both the error path and the success path.
  dos.close(handle);
  if (e) return e;
  // The size is kept in 32 bits, as the file format stores it.
  record.size = static_cast<std::uint32_t>(offset);
  record.digest = hash.finish();
  collector.finish(record);
  return 0;
}

std::uint16_t digestOfFile(platform::Dos& dos, std::string_view path, Sha256Digest& digest,
                           std::uint64_t& size) {
  std::uint16_t handle = 0;
  if (std::uint16_t e = dos.open(path, platform::dos_mode::kRead, handle)) return e;
  std::vector<char>& buffer = blockBuffer();
  Sha256 hash;
  size = 0;
  std::uint16_t e = 0;
  for (;;) {
    std::uint32_t got = 0;
    e = dos.read(handle, buffer.data(), static_cast<std::uint32_t>(buffer.size()), got);
    if (e || got == 0) break;
    hash.update(buffer.data(), got);
    size += got;
  }
  dos.close(handle);
  if (!e) digest = hash.finish();
  return e;
}

std::string encodeSignatures(const std::vector<ProgramRecord>& records) {
  // Layout: magic, version, a zero word, record count, the records, then a 32-byte SHA-256 of all
  // bytes before it.
  std::string out(kMagic, sizeof kMagic);
  put16(out, kVersion);
  put16(out, 0);
  put32(out, static_cast<std::uint32_t>(records.size()));
  for (const ProgramRecord& r : records) {
    // Names are cut to 12 bytes and recovery data to 255 bytes, so each length fits its one-byte
    // field.
    const std::string name = r.name.substr(0, 12);
    out.push_back(static_cast<char>(name.size()));
    out += name;
    put32(out, r.size);
    put16(out, r.date);
    put16(out, r.time);
    out.push_back(r.mz ? 1 : 0);
    const std::string recovery = r.recovery.substr(0, 255);
    out.push_back(static_cast<char>(recovery.size()));
    out.append(reinterpret_cast<const char*>(r.digest.data()), r.digest.size());
    out += recovery;
  }
  const Sha256Digest check = Sha256::of(out);
  out.append(reinterpret_cast<const char*>(check.data()), check.size());
  return out;
}

SignatureLoad decodeSignatures(std::string_view bytes, std::vector<ProgramRecord>& records) {
  records.clear();
  // The smallest valid file is 8 magic + 2 version + 2 zero + 4 count + 32 hash = 48 bytes.
  if (bytes.size() < sizeof kMagic + 8 + 32) return SignatureLoad::Damaged;
  const std::string_view body = bytes.substr(0, bytes.size() - 32);
  const Sha256Digest check = Sha256::of(body);
  if (std::memcmp(check.data(), bytes.data() + body.size(), 32) != 0) {
    return SignatureLoad::Damaged;
  }
  Reader in(body);
  if (in.take(sizeof kMagic) != std::string_view(kMagic, sizeof kMagic)) {
    return SignatureLoad::Damaged;
  }
  if (in.u16() != kVersion) return SignatureLoad::Damaged;
  // The word after the version is read but not checked.
  in.u16();
  const std::uint32_t count = in.u32();
  // Every record takes at least one byte, so a count larger than the body cannot be right; this
  // also bounds the reserve below.
  if (count > body.size()) return SignatureLoad::Damaged;  // every record takes bytes
  std::vector<ProgramRecord> loaded;
  loaded.reserve(count);
  // Stops early once the reader has run short; the check after the loop then rejects the file.
  for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
    ProgramRecord r;
    const std::uint8_t nameLength = in.u8();
    if (nameLength == 0 || nameLength > 12) return SignatureLoad::Damaged;
    r.name = std::string(in.take(nameLength));
    r.size = in.u32();
    r.date = in.u16();
    r.time = in.u16();
    const std::uint8_t kind = in.u8();
    if (kind > 1) return SignatureLoad::Damaged;
    r.mz = kind == 1;
    const std::uint8_t recoveryLength = in.u8();
    const std::string_view digest = in.take(32);
    // A short digest leaves the default value; the reader is then no longer ok, and the file is
    // rejected.
    if (digest.size() == 32) std::memcpy(r.digest.data(), digest.data(), 32);
    r.recovery = std::string(in.take(recoveryLength));
    // An MZ record must hold exactly the header plus two image bytes.
    if (r.mz && r.recovery.size() != kMzHeaderBytes + 2) return SignatureLoad::Damaged;
    loaded.push_back(std::move(r));
  }
  if (!in.ok() || !in.atEnd()) return SignatureLoad::Damaged;
  // Records are replaced only on success; after any failure the vector stays cleared.
  records = std::move(loaded);
  return SignatureLoad::Ok;
}

SignatureLoad loadSignatures(platform::Dos& dos, std::string_view path,
                             std::vector<ProgramRecord>& records) {
  records.clear();
  std::string bytes;
  const std::uint16_t e = readWholeFile(dos, path, bytes);
  // A missing file or path counts as Missing; any other error counts as Unreadable.
  if (e == platform::dos_error::kFileNotFound || e == platform::dos_error::kPathNotFound) {
    return SignatureLoad::Missing;
  }
  if (e) return SignatureLoad::Unreadable;
  return decodeSignatures(bytes, records);
}

const ProgramRecord* findRecord(const std::vector<ProgramRecord>& records, std::string_view name) {
  const std::string wanted = upperAscii(name);
  for (const ProgramRecord& r : records) {
    // Linear and case-insensitive; the first match wins.
    if (upperAscii(r.name) == wanted) return &r;
  }
  return nullptr;
}

RecordIndex::RecordIndex(const std::vector<ProgramRecord>& records) {
  // The index holds pointers into records, so that vector must outlive it and must not be resized
  // while it is in use.
  byName_.reserve(records.size());
  // The first record of a name wins, as a linear search would find it.
  for (const ProgramRecord& r : records) byName_.emplace(upperAscii(r.name), &r);
}

const ProgramRecord* RecordIndex::find(std::string_view name) const {
  // The name is upper-cased the same way as the keys, so the lookup is case-insensitive for ASCII
  // letters.
  const auto it = byName_.find(upperAscii(name));
  return it == byName_.end() ? nullptr : it->second;
}

}  // namespace qz::tools
