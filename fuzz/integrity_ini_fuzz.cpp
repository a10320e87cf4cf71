// The tools' reader of QZB.INI, fed the input as the file's content: the signatures name in
// force is always a plain file name (a rejected one is kept apart), skip entries are upper
// case, non-empty and at most 12 characters, and matching names against them never fails.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "fuzz_drive.hpp"
#include "tools/common/integrity_ini.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qz::fuzz::check;
  if (size > 4096) return 0;
  auto& drive = qz::fuzz::FuzzDrive::get();
  drive.put("QZ/QZB.INI", qz::fuzz::textOf(data, size));

  const auto options = qz::tools::readIntegrityOptions(drive.dos(), "C:\\QZ\\QZ.EXE");
  check(qz::tools::isPlainFileName(options.signatureName), "signatures name in force is not plain");
  check(options.rejectedSignatureName.empty() ||
            !qz::tools::isPlainFileName(options.rejectedSignatureName),
        "a plain name was rejected");
  for (const std::string& entry : options.skip) {
    check(!entry.empty() && entry.size() <= 12, "skip entry empty or too long");
    for (char c : entry) check(!(c >= 'a' && c <= 'z'), "skip entry not upper case");
  }
  for (const char* name : {"QZ.EXE", "FORMAT.COM", "README.TXT", "A", "."}) {
    (void)qz::tools::isSkipped(options, name);
  }
  drive.machine().runtime.ioResult();
  return 0;
}
