// qz_demo_samples: puts the sample programs on the demo machine's drive C, through the
// same DOS services and integrity code the tools use.
//
//   qz_demo_samples DEMO_DIR     (DEMO_DIR holds machine.toml)
//
// C:\SAMPLES gets two clean programs and two that carry the harmless sample infections,
// with a signatures file made while all four were still clean; C:\EICAR gets the standard
// anti-virus test file. When C:\SAMPLES exists already nothing is touched, so what a user
// did on the demo machine stays.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/machine.hpp"
#include "platform/quiet_host.hpp"
#include "tools/common/dos_tree.hpp"
#include "tools/common/integrity_data.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/qzscan/sample_infections.hpp"
#include "tools/qzscan/scan_signature.hpp"

namespace {

using namespace qz;

// A quiet host on the demo machine's date whose DOS output goes to the build log.
class BuildHost : public platform::QuietHost {
 public:
  BuildHost() : QuietHost(1994, 6, 1) {}
  void writeStdout(const std::string& text) override { std::cout << text; }
};

// A COM program that prints its text through DOS and ends.
std::string comProgram(const std::string& text, std::size_t padTo) {
  std::string p("\xB4\x09\xBA\x0C\x01\xCD\x21\xB8\x00\x4C\xCD\x21", 12);
  p += text + "\r\n$";
  p += "\r\nThis sample program belongs to the demo machine of the QZ shell.\r\n";
  while (p.size() < padTo) p += static_cast<char>(' ' + p.size() % 90);
  return p;
}

// A small MZ program: a 32-byte header, then code that prints its text and ends.
std::string mzProgram(const std::string& text, std::size_t size) {
  std::string image("\x0E\x1F\xB4\x09\xBA\x0E\x00\xCD\x21\xB8\x00\x4C\xCD\x21", 14);
  image += text + "\r\n$";
  while (image.size() + 32 < size) image += static_cast<char>((image.size() * 37 + 11) & 0xFF);
  const std::size_t total = image.size() + 32;
  const auto put16 = [](std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
  };
  std::string header(32, '\0');
  header[0] = 'M';
  header[1] = 'Z';
  put16(header, 2, static_cast<std::uint16_t>(total % 512));
  put16(header, 4, static_cast<std::uint16_t>((total + 511) / 512));
  put16(header, 8, 2);  // header paragraphs
  put16(header, 10, 0x0010);
  put16(header, 12, 0xFFFF);
  put16(header, 14, static_cast<std::uint16_t>((image.size() + 15) / 16 + 1));  // SS
  put16(header, 16, 0x0100);                                                    // SP
  put16(header, 24, 0x001C);
  return header + image;
}

// The first sectors of the demo PC's hard disk: a master boot record with one active DOS
// partition and the partition's boot record, on a small image of two cylinders (16 heads,
// 63 sectors each), enough for the boot-area tool and the start-up probes.
void writeHardDiskImage(const std::filesystem::path& file) {
  constexpr std::size_t kSector = 512, kHeads = 16, kSectors = 63, kCylinders = 2;
  std::string disk(kSector * kHeads * kSectors * kCylinders, '\0');
  const auto put16 = [&](std::size_t at, std::uint16_t v) {
    disk[at] = static_cast<char>(v & 0xFF);
    disk[at + 1] = static_cast<char>(v >> 8);
  };
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      disk[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  // Master boot record: a loader that only halts, the partition table, the signature.
  const std::string loader("\xFA\x33\xC0\x8E\xD0\xBC\x00\x7C\xFB\xF4\xEB\xFD", 12);
  disk.replace(0, loader.size(), loader);
  const std::size_t entry = 0x1BE;
  const std::uint32_t first = kSectors, count = kHeads * kSectors * kCylinders - kSectors;
  disk[entry] = '\x80';  // active
  disk[entry + 1] = 1;   // start: head 1, sector 1, cylinder 0
  disk[entry + 2] = 1;
  disk[entry + 3] = 0;
  disk[entry + 4] = 0x04;  // DOS FAT16, under 32 MB
  disk[entry + 5] = static_cast<char>(kHeads - 1);
  disk[entry + 6] = static_cast<char>(kSectors | (((kCylinders - 1) >> 8 & 3) << 6));
  disk[entry + 7] = static_cast<char>((kCylinders - 1) & 0xFF);
  put32(entry + 8, first);
  put32(entry + 12, count);
  put16(510, 0xAA55);
  // The partition's boot record.
  const std::size_t boot = first * kSector;
  const std::string jump("\xEB\x3C\x90MSDOS5.0", 11);
  disk.replace(boot, jump.size(), jump);
  put16(boot + 11, 512);  // bytes per sector
  disk[boot + 13] = 4;    // sectors per cluster
  put16(boot + 14, 1);    // reserved sectors
  disk[boot + 16] = 2;    // FATs
  put16(boot + 17, 512);  // root entries
  put16(boot + 19, static_cast<std::uint16_t>(count));
  disk[boot + 21] = '\xF8';  // fixed disk
  put16(boot + 22, 2);       // sectors per FAT
  put16(boot + 24, kSectors);
  put16(boot + 26, kHeads);
  put32(boot + 28, first);
  disk[boot + 36] = '\x80';
  disk[boot + 38] = 0x29;
  put32(boot + 39, 0x1994'0601);  // volume serial number
  disk.replace(boot + 43, 11, "DEMO PC    ");
  disk.replace(boot + 54, 8, "FAT16   ");
  put16(boot + 510, 0xAA55);
  std::ofstream out(file, std::ios::binary);
  out.write(disk.data(), static_cast<std::streamsize>(disk.size()));
}

bool write(platform::Dos& dos, const std::string& path, const std::string& content) {
  if (std::uint16_t e = tools::writeFileSafely(dos, path, content)) {
    std::cerr << "qz_demo_samples: " << path << " not written (DOS error " << e << ")\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qz_demo_samples DEMO_DIR\n";
    return 2;
  }
  platform::MachineConfig config;
  try {
    config = platform::loadMachineConfig(std::filesystem::path(argv[1]) / "machine.toml");
  } catch (const platform::ConfigError& e) {
    std::cerr << e.what() << '\n';
    return platform::kConfigErrorExit;
  }
  if (config.hd0 && !std::filesystem::exists(*config.hd0)) writeHardDiskImage(*config.hd0);
  BuildHost host;
  platform::Machine pc(config, host);
  platform::Dos& dos = pc.dos;
  if (tools::existingDirectory(dos, "C:\\SAMPLES")) return 0;
  if (dos.mkDir("C:\\SAMPLES") || dos.mkDir("C:\\EICAR")) {
    std::cerr << "qz_demo_samples: cannot create the sample folders\n";
    return 1;
  }

  const std::string hello = comProgram("Hello from a clean sample program.", 900);
  const std::string greet = comProgram("Greetings! (This copy carries the appended sample.)", 1300);
  const std::string sums = mzProgram("SUMS: a clean sample executable.", 2600);
  const std::string timer = mzProgram("TIMER: this copy carries the prepended sample.", 3100);
  bool ok =
      write(dos, "C:\\SAMPLES\\HELLO.COM", hello) && write(dos, "C:\\SAMPLES\\GREET.COM", greet) &&
      write(dos, "C:\\SAMPLES\\SUMS.EXE", sums) && write(dos, "C:\\SAMPLES\\TIMER.EXE", timer);

  // The signatures of the clean programs, as QZB /S would write them.
  std::vector<tools::ProgramRecord> records;
  for (const auto& f : tools::listDirectory(dos, "C:\\SAMPLES").files) {
    tools::ProgramRecord r;
    if (tools::recordFromFile(dos, "C:\\SAMPLES\\" + f.name, f, r) == 0) records.push_back(r);
  }
  ok = ok && write(dos, "C:\\SAMPLES\\QZB.KWD", tools::encodeSignatures(records));

  // Then the infections, keeping each program's date and time as such viruses do.
  for (const auto& f : tools::listDirectory(dos, "C:\\SAMPLES").files) {
    std::string infected;
    if (f.name == "GREET.COM") infected = tools::qzscan::infectAppendedSample(greet);
    if (f.name == "TIMER.EXE") infected = tools::qzscan::infectPrependedSample(timer);
    if (infected.empty()) continue;
    ok = ok && tools::writeFileSafely(dos, "C:\\SAMPLES\\" + f.name, infected,
                                      tools::FileStamp{f.date(), f.time(), f.attr()}) == 0;
  }

  ok = ok && write(dos, "C:\\EICAR\\EICAR.COM", std::string(tools::qzscan::eicarTestString())) &&
       write(dos, "C:\\SAMPLES\\README.TXT",
             "Sample programs of the demo machine\r\n"
             "\r\n"
             "HELLO.COM, SUMS.EXE  clean programs.\r\n"
             "GREET.COM            carries the harmless sample infection QZ-Test.Append\r\n"
             "                     (code after the program, its first bytes changed).\r\n"
             "TIMER.EXE            carries the harmless sample infection QZ-Test.Prepend\r\n"
             "                     (a block in front of the program).\r\n"
             "QZB.KWD              the integrity checker's signatures, made while all four\r\n"
             "                     programs were clean.\r\n"
             "C:\\EICAR\\EICAR.COM   the standard anti-virus test file.\r\n"
             "\r\n"
             "Try the integrity checker on this folder (Validate, then Restore) and the\r\n"
             "scanner (Scan, Remove, Method 1, Method 2 and Method 3).\r\n");
  if (!ok) return 1;
  std::cout << "Demo samples written to C:\\SAMPLES and C:\\EICAR\n";
  return 0;
}
