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
#include <iostream>
#include <string>

#include "platform/machine.hpp"
#include "tools/common/dos_tree.hpp"
#include "tools/common/integrity_data.hpp"
#include "tools/common/safe_write.hpp"
#include "tools/qzscan/sample_infections.hpp"
#include "tools/qzscan/scan_signature.hpp"

namespace {

using namespace qz;

// A quiet host: real clock, no input, output to the build log.
class BuildHost : public platform::HostPort {
 public:
  std::uint64_t elapsedMs() override { return 0; }
  std::uint32_t startTimeOfDayMs() override { return 0; }
  void startDate(std::uint16_t& y, std::uint8_t& m, std::uint8_t& d) override {
    y = 1994;
    m = 6;
    d = 1;
  }
  void idle() override {}
  void delay(std::uint32_t) override {}
  void poll() override {}
  void writeStdout(const std::string& text) override { std::cout << text; }
  platform::ChildResult runChild(const platform::ChildRequest&) override { return {1, 0}; }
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
                                      tools::FileStamp{f.date, f.time, f.attr}) == 0;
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
