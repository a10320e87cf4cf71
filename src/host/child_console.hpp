#pragma once
// The console a child program writes to: a libvterm emulator of the PC's screen size
// whose screen is copied into video memory as it changes, so the child draws on the
// shell's screen as DOS would leave it and its last screen stays when it ends. No
// alternate screen, no scrollback. Keys and mouse reports go to the child through
// libvterm's keyboard and mouse encoders.

#include <functional>
#include <string_view>
#include <vector>

#include <vterm.h>

#include "input/key_event.hpp"
#include "platform/video.hpp"

namespace qz::host {

class ChildConsole {
 public:
  // Starts with the screen and cursor that video memory holds.
  explicit ChildConsole(platform::VideoMemory& video);
  ~ChildConsole();
  ChildConsole(const ChildConsole&) = delete;
  ChildConsole& operator=(const ChildConsole&) = delete;

  // Bytes the child wrote to its terminal.
  void write(std::string_view bytes);
  // Input for the child, encoded as its terminal would send it.
  void key(const input::KeyPress& key);
  void mouse(const input::MouseReport& report);

  // Bytes for the child: encoded keys and the emulator's answers to queries.
  std::function<void(std::string_view)> toChild;
  // The child rang the bell.
  std::function<void()> bell;

  VTerm* vterm() { return vt_; }

 private:
  static int onDamage(VTermRect rect, void* user);
  static int onMoveRect(VTermRect dest, VTermRect src, void* user);
  static int onMoveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user);
  static int onTermProp(VTermProp prop, VTermValue* val, void* user);
  static int onBell(void* user);
  static void onOutput(const char* s, size_t len, void* user);
  void copyChanged();

  platform::VideoMemory& video_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool painting_ = true;  // callbacks of the initial paint are not the child's doing
  std::vector<VTermRect> changed_;
  bool cursorHidden_ = false;
  std::uint8_t savedStart_ = 6, savedEnd_ = 7;
  int mouseButtons_ = 0;
};

}  // namespace qz::host
