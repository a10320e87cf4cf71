#pragma once
// The virtual PC: all of its parts, built from one machine description and fed by one
// host (the terminal front end or the test machine).

#include <cstdint>

#include "platform/bios.hpp"
#include "platform/dos.hpp"
#include "platform/heap.hpp"
#include "platform/host_port.hpp"
#include "platform/keyboard.hpp"
#include "platform/machine_config.hpp"
#include "platform/mouse.hpp"
#include "platform/runtime.hpp"
#include "platform/screen_kit.hpp"
#include "platform/speaker.hpp"
#include "platform/video.hpp"

namespace qz::platform {

struct TimeOfDay {
  std::uint8_t hours, minutes, seconds, hundredths;
};

class Machine {
 public:
  Machine(const MachineConfig& config, HostPort& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  MachineConfig config;
  HostPort& host;
  Runtime runtime;
  VideoMemory video;
  BiosKeyboard keyboard;
  MouseDriver mouse;
  Speaker speaker;
  Bios bios;
  HeapBudget heap;
  Dos dos;
  ScreenKit kit;

  // DOS file-open mode for typed and untyped files (2 = read/write, compatibility).
  std::uint8_t fileMode = 2;

  // BIOS keyboard: function 01h (test) and 00h (read, idling until a key arrives).
  bool keyPressed();
  std::uint16_t readKeyWord();
  // INT 28h idle call.
  void idle() { host.idle(); }
  void delay(std::uint32_t ms) { host.delay(ms); }
  std::uint64_t nowMs() { return host.elapsedMs(); }
  // DOS get time.
  TimeOfDay timeOfDay();
  // DOS get date (year, month, day) of the host clock.
  void date(std::uint16_t& year, std::uint8_t& month, std::uint8_t& day);

  // Speaker through the machine's clock.
  void sound(std::uint32_t hz) { speaker.tone(nowMs(), hz); }
  void noSound() { speaker.off(nowMs()); }

  // Ctrl-Break state: DOS break checking and the INT 1Bh handler (called by the front end
  // when the user presses Ctrl-Break; does nothing when none is installed).
  bool dosBreakChecking = true;
  std::function<void()> ctrlBreakHandler;
  void ctrlBreak() {
    if (ctrlBreakHandler) ctrlBreakHandler();
  }
};

}  // namespace qz::platform
