#include "tools/qzscan/sample_infections.hpp"

#include <stdexcept>

namespace qz::tools::qzscan {

std::string infectAppendedSample(std::string_view comProgram) {
  if (comProgram.size() < 3 || comProgram.size() > 65000) {
    throw std::invalid_argument("a COM program of 3 to 65000 bytes is needed");
  }
  const std::size_t size = comProgram.size();
  std::string body;
  body += std::string("\xE8\x00\x00\x5E", 4);      // call next / pop si: where am I
  body += "QZ-TEST-APPENDED-SAMPLE";               // marker, 23 bytes (offsets 4 to 26)
  body += std::string(comProgram.substr(0, 3));    // the overwritten bytes (offset 27)
  body += std::string("\xB8\x00\x4C\xCD\x21", 5);  // mov ax,4C00h / int 21h: just end
  body.resize(48, '\x90');

  std::string infected(comProgram);
  const std::size_t rel = size - 3;  // jump from offset 3 to the body at offset size
  infected[0] = '\xE9';
  infected[1] = static_cast<char>(rel & 0xFF);
  infected[2] = static_cast<char>((rel >> 8) & 0xFF);
  infected += body;
  return infected;
}

std::string infectPrependedSample(std::string_view program) {
  std::string block(kPrependedSampleBytes, '\0');
  block[0] = '\xEB';  // jmp short to offset 40h
  block[1] = '\x3E';
  const std::string marker = "QZ-TEST-PREPENDED-SAMPLE";
  block.replace(2, marker.size(), marker);
  block.replace(0x40, 5, std::string("\xB8\x00\x4C\xCD\x21", 5));  // just end
  return block + std::string(program);
}

}  // namespace qz::tools::qzscan
