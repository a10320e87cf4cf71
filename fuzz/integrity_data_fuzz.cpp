// The integrity checker's signatures file. The first input byte chooses the form: raw bytes
// as read from disk (nearly always refused by the digest at the end), or a body with a valid
// header and digest added, so that the record decoder itself is reached. A file that loads
// gives records within the format's limits that encode and load back to the same records.
// The input is also written as a program on a drive and its record built by reading it
// through the DOS services: its size and digest are the content's, its recovery data the
// header and image word of an MZ executable, else its first bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_drive.hpp"
#include "platform/dos_types.hpp"
#include "tools/common/integrity_data.hpp"
#include "tools/common/sha256.hpp"

namespace {

using qz::fuzz::check;
using namespace qz::tools;

std::string sealed(std::string_view body) {
  std::string bytes("QZB-SIG\x1A\x01\x00", 10);
  bytes += body;
  const Sha256Digest digest = Sha256::of(bytes);
  bytes.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  return bytes;
}

void checkSignatures(const std::string& bytes) {
  std::vector<ProgramRecord> records;
  if (decodeSignatures(bytes, records) != SignatureLoad::Ok) {
    check(records.empty(), "records left after a refused file");
    return;
  }
  for (const ProgramRecord& r : records) {
    check(!r.name.empty() && r.name.size() <= 12, "record name empty or too long");
    check(!r.mz || r.recovery.size() == kMzHeaderBytes + 2, "MZ record without header and word");
  }
  std::vector<ProgramRecord> again;
  check(decodeSignatures(encodeSignatures(records), again) == SignatureLoad::Ok,
        "encoded records do not load");
  check(again == records, "encoded records load differently");
}

void checkRecovery(std::string_view content) {
  auto& drive = qz::fuzz::FuzzDrive::get();
  drive.put("PROGS/PROG.EXE", content);
  qz::platform::DosFindEntry entry;
  entry.name = "PROG.EXE";
  ProgramRecord r;
  check(recordFromFile(drive.dos(), "C:\\PROGS\\PROG.EXE", entry, r) == 0,
        "a program on the drive cannot be read");
  check(r.name == entry.name, "record name is not the program's");
  check(r.size == content.size(), "record size is not the content's");
  check(r.digest == Sha256::of(content), "record digest is not the content's");
  if (!r.mz) {
    check(content.substr(0, kPlainRecoveryBytes) == r.recovery, "plain recovery is not the head");
    return;
  }
  check(looksLikeMz(content), "MZ record of a file that is no MZ executable");
  check(r.recovery.size() == kMzHeaderBytes + 2, "MZ recovery of the wrong size");
  check(content.substr(0, kMzHeaderBytes) == r.recovery.substr(0, kMzHeaderBytes),
        "MZ recovery header is not the file's");
  const std::uint32_t word = imageWordOffset(content);
  for (std::uint32_t i = 0; i < 2; ++i) {
    const char expected = word + i < content.size() ? content[word + i] : '\0';
    check(r.recovery[kMzHeaderBytes + i] == expected, "image word is not the file's");
  }
  std::vector<ProgramRecord> loaded;
  check(decodeSignatures(encodeSignatures({r}), loaded) == SignatureLoad::Ok &&
            loaded.size() == 1 && loaded[0] == r,
        "a program's record does not load back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = qz::fuzz::textOf(data + 1, size - 1);
  checkSignatures((data[0] & 1) ? sealed(rest) : std::string(rest));
  checkRecovery(rest);
  return 0;
}
