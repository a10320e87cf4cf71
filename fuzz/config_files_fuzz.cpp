// The shell's readers of QZ.INI (the 16-byte threshold record) and QZB.INI (signatures name
// and skip list), both fed the input as the file's content: the threshold is the record's
// twelfth byte (0 for a shorter file), and the option file yields a name and entries within
// their limits.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/config_files.hpp"
#include "core/shell.hpp"
#include "fuzz_check.hpp"
#include "fuzz_drive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qz::fuzz::check;
  if (size > 4096) return 0;
  auto& drive = qz::fuzz::FuzzDrive::get();
  const std::string_view content = qz::fuzz::textOf(data, size);
  drive.put("QZ/QZ.INI", content);
  drive.put("QZ/QZB.INI", content);

  qz::Shell sh(drive.machine());
  sh.st.iniPath = "C:\\QZ\\QZ.INI";
  check(qz::readThresholdRecord(sh), "QZ.INI present but not read");
  check(sh.st.stealThresholdKb == (size > 11 ? data[11] : 0),
        "threshold is not the record's byte 11");

  const std::string name = qz::readIntegrityIni(sh);
  check(name.size() <= 255, "signatures name longer than a line");
  for (const auto& entry : sh.st.skipList) check(entry.str().size() <= 12, "skip entry too long");
  check(drive.machine().runtime.ioResult() == 0, "an error left pending");
  return 0;
}
