/*
 * Runs the child's output through a libvterm screen sized to video memory's rows by 80 columns,
 * and copies each changed cell back into video memory as a DOS character and attribute. The
 * constructor first paints the current screen into the emulator while painting_ is still set, so
 * the callbacks this triggers are ignored. After that, the damage and move callbacks queue
 * rectangles that write() copies once its bytes are flushed, and the cursor callbacks update video
 * memory's cursor directly. Keys and mouse reports are encoded by libvterm, and its output reaches
 * the child through toChild.
 */
#include "host/child_console.hpp"

#include <stdexcept>

#include "host/frame.hpp"
#include "host/frame_writer.hpp"
#include "host/vterm_cells.hpp"

namespace qz::host {

using input::Key;
using input::KeyPress;
using input::MouseReport;

ChildConsole::ChildConsole(platform::VideoMemory& video) : video_(video) {
  vt_ = vterm_new(video.rows(), platform::VideoMemory::kCols);
  if (!vt_) throw std::runtime_error("libvterm: out of memory");
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &ChildConsole::onOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.damage = &ChildConsole::onDamage;
  callbacks_.moverect = &ChildConsole::onMoveRect;
  callbacks_.movecursor = &ChildConsole::onMoveCursor;
  callbacks_.settermprop = &ChildConsole::onTermProp;
  callbacks_.bell = &ChildConsole::onBell;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // The alternate screen is off here and refused again in onTermProp, so full-screen programs draw
  // over the one screen.
  vterm_screen_enable_altscreen(screen_, 0);
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCROLL);
  vterm_screen_reset(screen_, 1);

  // The emulator starts with the screen as it is: painted by the same writer that paints
  // the real terminal, with the plain code page 437 glyphs so every character maps back.
  Frame start = Frame::capture(video);
  start.customGlyphs = false;
  start.monochrome = false;  // attributes are copied as they are, not as MDA styles
  start.cursorVisible = false;
  FrameWriter painter;
  std::string paint = painter.render(start);
  // Video memory's cursor is 1-based, as the escape sequence is, so row 5 column 1 lands on
  // libvterm's 0-based row 4 column 0.
  paint += "\x1b[0m\x1b[" + std::to_string(video.cursorRow) + ";" +
           std::to_string(video.cursorCol) + "H\x1b[?25h";
  vterm_input_write(vt_, paint.data(), paint.size());
  // Flushing while painting_ is still set keeps the paint's damage from being queued.
  vterm_screen_flush_damage(screen_);
  changed_.clear();
  painting_ = false;
}

ChildConsole::~ChildConsole() {
  vterm_free(vt_);
}

void ChildConsole::write(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
  // Copying after the flush means every queued rectangle refers to cells already final for this
  // batch of bytes.
  copyChanged();
}

void ChildConsole::copyChanged() {
  if (changed_.empty()) return;
  std::uint8_t* mem = video_.bytes();
  VTermScreenCell cell;
  for (const auto& r : changed_) {
    // Rectangles are clipped to video memory's size; their end row and end column are exclusive.
    for (int row = r.start_row; row < r.end_row && row < video_.rows(); ++row) {
      for (int col = r.start_col; col < r.end_col && col < platform::VideoMemory::kCols; ++col) {
        if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell)) continue;
        DosCell d = dosCellOf(cell, screen_);
        // Each cell takes two bytes, character then attribute: row 1, column 2 starts at (1 * 80 +
        // 2) * 2 = 164.
        std::size_t at = static_cast<std::size_t>((row * platform::VideoMemory::kCols + col) * 2);
        mem[at] = d.ch;
        mem[at + 1] = d.attr;
      }
    }
  }
  changed_.clear();
  // Video memory is touched once for the whole batch, after all cells are written.
  video_.touch();
}

int ChildConsole::onDamage(VTermRect rect, void* user) {
  auto* self = static_cast<ChildConsole*>(user);
  if (!self->painting_) self->changed_.push_back(rect);
  return 1;
}

int ChildConsole::onMoveRect(VTermRect dest, VTermRect /*src*/, void* user) {
  // The emulator's own screen already holds the result: the moved area is copied from it.
  auto* self = static_cast<ChildConsole*>(user);
  if (!self->painting_) self->changed_.push_back(dest);
  return 1;
}

int ChildConsole::onMoveCursor(VTermPos pos, VTermPos /*oldpos*/, int /*visible*/, void* user) {
  auto* self = static_cast<ChildConsole*>(user);
  if (self->painting_) return 1;
  // libvterm's 0-based position becomes video memory's 1-based one.
  self->video_.cursorCol = pos.col + 1;
  self->video_.cursorRow = pos.row + 1;
  self->video_.touch();
  return 1;
}

int ChildConsole::onTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<ChildConsole*>(user);
  if (self->painting_) return 1;
  if (prop == VTERM_PROP_ALTSCREEN) return 0;  // the child draws on the one screen
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    auto& v = self->video_;
    if (!val->boolean && v.cursorVisible()) {
      // Hidden the way the BIOS hides it: start line 20h.
      self->savedStart_ = v.cursorStart;
      self->savedEnd_ = v.cursorEnd;
      self->cursorHidden_ = true;
      v.cursorStart = 0x20;
    } else if (val->boolean && !v.cursorVisible()) {
      v.cursorStart = self->cursorHidden_ ? self->savedStart_ : 6;
      v.cursorEnd = self->cursorHidden_ ? self->savedEnd_ : 7;
      self->cursorHidden_ = false;
    }
    v.touch();
  }
  // Every other property is accepted.
  return 1;
}

int ChildConsole::onBell(void* user) {
  auto* self = static_cast<ChildConsole*>(user);
  if (self->bell) self->bell();
  return 1;
}

void ChildConsole::onOutput(const char* s, size_t len, void* user) {
  auto* self = static_cast<ChildConsole*>(user);
  // Without a toChild handler these bytes are dropped.
  if (self->toChild) self->toChild(std::string_view(s, len));
}

void ChildConsole::key(const KeyPress& key) {
  // The key press's modifier bits are passed to libvterm as they are, keeping only the bits
  // libvterm defines.
  auto mods = static_cast<VTermModifier>(key.mods & VTERM_ALL_MODS_MASK);
  VTermKey k = VTERM_KEY_NONE;
  switch (key.key) {
    case Key::Char:
      vterm_keyboard_unichar(vt_, key.ch, mods);
      return;
    case Key::Enter:
      k = VTERM_KEY_ENTER;
      break;
    case Key::Tab:
      k = VTERM_KEY_TAB;
      break;
    case Key::Backspace:
      k = VTERM_KEY_BACKSPACE;
      break;
    case Key::Escape:
      k = VTERM_KEY_ESCAPE;
      break;
    case Key::Up:
      k = VTERM_KEY_UP;
      break;
    case Key::Down:
      k = VTERM_KEY_DOWN;
      break;
    case Key::Left:
      k = VTERM_KEY_LEFT;
      break;
    case Key::Right:
      k = VTERM_KEY_RIGHT;
      break;
    case Key::Home:
      k = VTERM_KEY_HOME;
      break;
    case Key::End:
      k = VTERM_KEY_END;
      break;
    case Key::PageUp:
      k = VTERM_KEY_PAGEUP;
      break;
    case Key::PageDown:
      k = VTERM_KEY_PAGEDOWN;
      break;
    case Key::Insert:
      k = VTERM_KEY_INS;
      break;
    case Key::Delete:
      k = VTERM_KEY_DEL;
      break;
    case Key::Begin:
      k = VTERM_KEY_KP_5;
      break;
    case Key::None:
      return;
    default:
      // The remaining keys are the function keys, taken to follow F1 in order: F1 becomes libvterm
      // function key 1 and F12 becomes key 12.
      k = static_cast<VTermKey>(
          VTERM_KEY_FUNCTION(static_cast<int>(key.key) - static_cast<int>(Key::F1) + 1));
  }
  vterm_keyboard_key(vt_, k, mods);
}

void ChildConsole::mouse(const MouseReport& report) {
  // Every report first moves the pointer, so the button events below carry its position.
  vterm_mouse_move(vt_, report.row, report.col, VTERM_MOD_NONE);
  auto press = [&](int button, bool down) {
    vterm_mouse_button(vt_, button, down, VTERM_MOD_NONE);
  };
  switch (report.kind) {
    case MouseReport::Press:
      if (report.button >= 0) {
        // Held buttons are remembered, so a release is sent only for a button libvterm saw
        // pressed.
        mouseButtons_ |= 1 << report.button;
        press(report.button + 1, true);
      }
      break;
    case MouseReport::Release:
      for (int b = 0; b < 3; ++b)
        if ((report.button < 0 || report.button == b) && (mouseButtons_ & (1 << b))) {
          mouseButtons_ &= ~(1 << b);
          press(b + 1, false);
        }
      break;
    case MouseReport::Wheel:
      // Wheel button 0 is sent as libvterm button 4 and any other as button 5, with no release.
      press(report.button == 0 ? 4 : 5, true);
      break;
    case MouseReport::Motion:
      break;
  }
}

}  // namespace qz::host
