#include "input/terminal_decoder.hpp"

#include <cstdint>
#include <optional>

#include "input/key_tables.hpp"

namespace qz::input {
namespace {

// A sequence that reaches this many bytes without its final byte is noise: it is dropped,
// and so is the rest of it up to and including its final byte, however the bytes arrive.
constexpr std::size_t kMaxSequence = 64;

InputEvent keyEvent(Key key, std::uint8_t mods = 0, char32_t ch = 0) {
  InputEvent e;
  e.type = InputEvent::KeyEvent;
  e.key = KeyPress{key, ch, mods};
  return e;
}

InputEvent mouseEvent(MouseReport::Kind kind, int button, int col, int row) {
  InputEvent e;
  e.type = InputEvent::MouseEvent;
  e.mouse = MouseReport{kind, button, col, row};
  return e;
}

// A mouse report from its button code (SGR and X10 alike): bits 0-1 the button (3: none),
// 4/8/16 modifiers, 32 motion, 64 the wheel (buttons 4 and 5), 128 the extra buttons 8 to
// 11. `release` comes from SGR's lower-case final, or for X10 from button 3. The wheel and
// the extra buttons are never presses of the PC mouse's three buttons; a report of motion
// among them still tells where the pointer is.
void addMouseReport(long code, bool release, int col, int row, std::vector<InputEvent>& out) {
  if (col < 0 || row < 0) return;  // before the first cell: no terminal reports that
  int button = static_cast<int>(code & 3);
  bool motion = (code & 32) != 0;
  if (code & (64 | 128)) {
    if (motion)
      out.push_back(mouseEvent(MouseReport::Motion, -1, col, row));
    else if ((code & 128) == 0 && !release)
      out.push_back(mouseEvent(MouseReport::Wheel, button, col, row));
    return;
  }
  if (button == 3) button = -1;  // no button held (motion), or X10's "some button released"
  if (motion)
    out.push_back(mouseEvent(MouseReport::Motion, button, col, row));
  else if (release)
    out.push_back(mouseEvent(MouseReport::Release, button, col, row));
  else if (button >= 0)
    out.push_back(mouseEvent(MouseReport::Press, button, col, row));
}

// What Shift gives on a US keyboard for the unshifted characters.
char32_t shifted(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c < 0x80) {
    auto p = kUnshiftedChars.find(static_cast<char>(c));
    if (p != std::string_view::npos) return static_cast<char32_t>(kShiftedChars[p]);
  }
  return c;
}

// A character key with modifiers in one normal form: Shift applied to the character (it
// then no longer counts, except on Space), Ctrl+letter as the lower-case letter.
InputEvent charKey(char32_t c, std::uint8_t mods) {
  if ((mods & kShift) && c != ' ') {
    c = shifted(c);
    mods &= static_cast<std::uint8_t>(~kShift);
  }
  if ((mods & (kCtrl | kAlt)) && c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  return keyEvent(Key::Char, mods, c);
}

// Modifier parameter of CSI forms: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
std::uint8_t modsFromParam(long value) {
  if (value < 2) return 0;
  long bits = value - 1;
  std::uint8_t m = 0;
  if (bits & 1) m |= kShift;
  if (bits & (2 | 8)) m |= kAlt;
  if (bits & 4) m |= kCtrl;
  return m;
}

// A key given by its code (kitty's CSI u, xterm's modifyOtherKeys).
std::optional<InputEvent> keyFromCode(long code, std::uint8_t mods) {
  for (const auto& k : codedKeys())
    if (k.code == code) return keyEvent(k.key, mods);
  for (const auto& k : codedKeypadChars())
    if (k.code == code) return charKey(static_cast<char32_t>(k.ch), mods);
  if (code < 32 || (code >= 0x7F && code < 0xA0) || code >= 57344 || code > 0x10FFFF)
    return std::nullopt;  // private-use functional keys (modifier keys, media keys, ...)
  if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;  // surrogates are no characters
  return charKey(static_cast<char32_t>(code), mods);
}

// The key of a "CSI n ~" number, Key::None for none.
Key tildeKey(long n) {
  for (const auto& k : tildeKeys())
    if (k.number == n) return k.key;
  return Key::None;
}

// The key of a final byte shared by the CSI and SS3 forms, Key::None for none.
Key letterKey(char f) {
  for (const auto& k : finalKeys())
    if (k.final == f) return k.key;
  return Key::None;
}

// CSI parameters: ';' separates parameters, ':' their sub-parameters; -1 = absent.
struct Params {
  std::vector<std::vector<long>> list;
  long at(std::size_t i, std::size_t sub = 0, long def = -1) const {
    if (i >= list.size() || sub >= list[i].size() || list[i][sub] < 0) return def;
    return list[i][sub];
  }
};

Params parseParams(std::string_view text) {
  Params p;
  p.list.emplace_back();
  long cur = -1;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      cur = (cur < 0 ? 0 : cur) * 10 + (c - '0');
      if (cur > 0x7FFFFFF) cur = 0x7FFFFFF;
    } else if (c == ':') {
      p.list.back().push_back(cur);
      cur = -1;
    } else if (c == ';') {
      p.list.back().push_back(cur);
      p.list.emplace_back();
      cur = -1;
    }
  }
  p.list.back().push_back(cur);
  return p;
}

void addMods(std::vector<InputEvent>& out, std::size_t from, std::uint8_t mods) {
  if (mods == 0) return;
  for (std::size_t i = from; i < out.size(); ++i)
    if (out[i].type == InputEvent::KeyEvent) {
      auto& k = out[i].key;
      k = k.key == Key::Char ? charKey(k.ch, k.mods | mods).key
                             : KeyPress{k.key, k.ch, static_cast<std::uint8_t>(k.mods | mods)};
    }
}

void interpretCsi(char leader, const Params& p, char final, std::vector<InputEvent>& out) {
  if (leader == '<') {  // SGR mouse: CSI < b ; x ; y M (press, motion) or m (release)
    if (final != 'M' && final != 'm') return;
    int col = static_cast<int>(p.at(1, 0, 1)) - 1;
    int row = static_cast<int>(p.at(2, 0, 1)) - 1;
    addMouseReport(p.at(0, 0, 0), final == 'm', col, row, out);
    return;
  }
  if (leader != 0) return;  // answers to queries and the like

  std::uint8_t mods = modsFromParam(p.at(1, 0, 1));
  if (final == 'u') {                // kitty: CSI code[:shifted[:base]] ; mods[:event] ; text u
    if (p.at(1, 1, 1) == 3) return;  // key release
    long code = p.at(0, 0, -1);
    if (code < 0) return;
    long shiftedCode = p.at(0, 1, -1);
    if ((mods & kShift) && shiftedCode > 0) {
      code = shiftedCode;
      mods &= static_cast<std::uint8_t>(~kShift);
    }
    if (auto e = keyFromCode(code, mods)) out.push_back(*e);
    return;
  }
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    long n = p.at(0, 0, -1);
    if (n == 27 && final == '~') {  // modifyOtherKeys: CSI 27 ; mods ; code ~
      if (auto e = keyFromCode(p.at(2, 0, -1), modsFromParam(p.at(1, 0, 1)))) out.push_back(*e);
      return;
    }
    if (final == '$') mods |= kShift;  // rxvt
    if (final == '^') mods |= kCtrl;
    if (final == '@') mods |= kCtrl | kShift;
    Key k = tildeKey(n);
    if (k != Key::None) out.push_back(keyEvent(k, mods));
    return;
  }
  if (final == 'Z') {  // back tab
    out.push_back(keyEvent(Key::Tab, static_cast<std::uint8_t>(mods | kShift)));
    return;
  }
  if (final >= 'a' && final <= 'd') {  // rxvt Shift+arrows
    out.push_back(keyEvent(kRxvtArrows[final - 'a'], kShift));
    return;
  }
  Key k = letterKey(final);
  if (k != Key::None) out.push_back(keyEvent(k, mods));
}

void interpretSs3(const Params& p, char final, std::vector<InputEvent>& out) {
  // ESC O 5 A (old xterm) or ESC O 1 ; 5 A: the modifier is the last number given.
  long m = p.list.size() > 1 ? p.at(1, 0, 1) : p.at(0, 0, 1);
  std::uint8_t mods = modsFromParam(m);
  if (final == 'M') {
    out.push_back(keyEvent(Key::Enter, mods));
    return;
  }
  if (final >= 'a' && final <= 'd') {  // rxvt Ctrl+arrows
    out.push_back(keyEvent(kRxvtArrows[final - 'a'], kCtrl));
    return;
  }
  for (const auto& k : keypadFinals()) {  // application keypad
    if (k.final != final) continue;
    out.push_back(charKey(static_cast<char32_t>(k.ch), mods));
    return;
  }
  Key k = letterKey(final);
  if (k != Key::None) out.push_back(keyEvent(k, mods));
}

// The length of the UTF-8 character a lead byte starts and the lead byte's value bits; 0
// for a byte that starts none (a continuation byte, C0h and C1h which only start overlong
// forms, F5h and above which only start values past U+10FFFF).
std::size_t utf8Length(std::uint8_t lead, char32_t& bits) {
  if (lead >= 0xC2 && lead <= 0xDF) {
    bits = lead & 0x1F;
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    bits = lead & 0x0F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    bits = lead & 0x07;
    return 4;
  }
  return 0;
}

// Whether a decoded character is the shortest form of a Unicode scalar value.
bool validUtf8Value(char32_t ch, std::size_t length) {
  constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  return ch >= kMinimum[length] && ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF);
}

// One character (UTF-8 or a control byte) at the start of s as a key. Returns the bytes
// used, 0 when s ends inside the character.
std::size_t parseChar(std::string_view s, bool lineInput, std::vector<InputEvent>& out) {
  auto b = static_cast<std::uint8_t>(s[0]);
  if (b < 0x80) {
    if (lineInput && b == '\n')
      out.push_back(keyEvent(Key::Enter));
    else if (!(lineInput && b == '\r'))
      out.push_back(InputEvent{InputEvent::KeyEvent, keyOfByte(b), {}});
    return 1;
  }
  char32_t ch = 0;
  std::size_t n = utf8Length(b, ch);
  if (n == 0) return 1;  // not a UTF-8 lead byte: dropped
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= s.size()) return 0;
    auto c = static_cast<std::uint8_t>(s[i]);
    if ((c & 0xC0) != 0x80) return i;  // broken character: dropped
    ch = (ch << 6) | (c & 0x3F);
  }
  if (validUtf8Value(ch, n)) out.push_back(charKey(ch, 0));
  return n;
}

// Whether c may come between a CSI's leader and its final byte: parameters, their
// separators and intermediate bytes ('$' is a final: it ends rxvt's shifted keys).
bool csiInnerByte(char c) {
  return (c >= '0' && c <= '9') || c == ';' || c == ':' || (c >= 0x20 && c <= 0x2F && c != '$');
}
bool csiFinalByte(char c) {
  return c == '$' || (c >= 0x40 && c <= 0x7E);
}
bool ss3InnerByte(char c) {
  return (c >= '0' && c <= '9') || c == ';';
}
bool ss3FinalByte(char c) {
  return c >= 0x40 && c <= 0x7E;
}

// A CSI sequence whose parameters start at s[start] (s starts with its Esc). Returns the
// bytes used, 0 when incomplete. A sequence that reaches kMaxSequence bytes without its
// final byte sets overlong to '[' and gives up those bytes; the caller drops the rest.
std::size_t parseCsi(std::string_view s, std::size_t start, char& overlong,
                     std::vector<InputEvent>& out) {
  std::size_t i = start;
  if (i >= s.size()) return 0;
  if (s[i] == 'M') {  // X10 mouse: CSI M b x y, each byte + 32, the first cell 21h
    if (s.size() < i + 4) return 0;
    int b = static_cast<std::uint8_t>(s[i + 1]) - 32;
    int col = static_cast<std::uint8_t>(s[i + 2]) - 33;
    int row = static_cast<std::uint8_t>(s[i + 3]) - 33;
    if (b >= 0) addMouseReport(b, (b & 3) == 3, col, row, out);
    return i + 4;
  }
  if (s[i] == '[') {  // Linux console F1..F5: ESC [ [ A .. E
    if (s.size() < i + 2) return 0;
    char f = s[i + 1];
    if (f >= 'A' && f <= 'E')
      out.push_back(keyEvent(static_cast<Key>(static_cast<int>(Key::F1) + (f - 'A'))));
    return i + 2;
  }
  char leader = 0;
  if (s[i] == '<' || s[i] == '=' || s[i] == '>' || s[i] == '?') leader = s[i++];
  std::size_t paramStart = i;
  for (; i < s.size(); ++i) {
    if (i >= kMaxSequence) {
      overlong = '[';
      return i;
    }
    char c = s[i];
    if (csiFinalByte(c)) {
      interpretCsi(leader, parseParams(s.substr(paramStart, i - paramStart)), c, out);
      return i + 1;
    }
    if (!csiInnerByte(c)) return i;  // broken sequence: dropped up to here
  }
  return 0;
}

// An SS3 sequence, as parseCsi.
std::size_t parseSs3(std::string_view s, std::size_t start, char& overlong,
                     std::vector<InputEvent>& out) {
  std::size_t i = start;
  for (; i < s.size(); ++i) {
    if (i >= kMaxSequence) {
      overlong = 'O';
      return i;
    }
    char c = s[i];
    if (ss3FinalByte(c)) {
      interpretSs3(parseParams(s.substr(start, i - start)), c, out);
      return i + 1;
    }
    if (!ss3InnerByte(c)) return i;
  }
  return 0;
}

// The rest of an overlong sequence ('[' CSI, 'O' SS3): its inner bytes and the final byte
// that ends it. Returns the bytes dropped; kind becomes 0 once the sequence has ended.
std::size_t skipOverlongRest(std::string_view s, char& kind) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (kind == '[' ? csiInnerByte(c) : ss3InnerByte(c)) continue;
    const bool final = kind == '[' ? csiFinalByte(c) : ss3FinalByte(c);
    kind = 0;
    return final ? i + 1 : i;
  }
  return s.size();
}

// One event (or none) at the start of s. Returns the bytes used, 0 when s may still
// grow into a longer sequence; overlong as parseCsi.
std::size_t parseOne(std::string_view s, bool expired, bool lineInput, char& overlong,
                     std::vector<InputEvent>& out) {
  if (s[0] != 0x1B) {
    std::size_t n = parseChar(s, lineInput, out);
    return n == 0 && expired ? s.size() : n;
  }
  if (s.size() == 1) {
    if (!expired) return 0;
    out.push_back(keyEvent(Key::Escape));
    return 1;
  }
  std::size_t mark = out.size();
  char c = s[1];
  if (c == '[' || c == 'O') {
    std::size_t n = c == '[' ? parseCsi(s, 2, overlong, out) : parseSs3(s, 2, overlong, out);
    if (n != 0) return n;
    if (!expired) return 0;
    if (s.size() == 2) {  // Alt+[ or Alt+O typed alone
      out.push_back(charKey(static_cast<char32_t>(c), kAlt));
      return 2;
    }
    return s.size();  // a sequence cut off: dropped
  }
  if (c == 0x1B) {
    // rxvt sends Alt+key as Esc + the key's own sequence.
    if (s.size() >= 3 && (s[2] == '[' || s[2] == 'O')) {
      std::size_t n = parseOne(s.substr(1), expired, lineInput, overlong, out);
      if (n == 0) return 0;
      addMods(out, mark, kAlt);
      return n + 1;
    }
    if (s.size() == 2 && !expired) return 0;
    out.push_back(keyEvent(Key::Escape));
    return 1;
  }
  std::size_t n = parseChar(s.substr(1), lineInput, out);
  if (n == 0) return expired ? s.size() : 0;
  addMods(out, mark, kAlt);
  return n + 1;
}

}  // namespace

void TerminalDecoder::drain(bool expired, std::vector<InputEvent>& out) {
  std::size_t pos = 0;
  while (pos < buffer_.size()) {
    const std::string_view rest = std::string_view(buffer_).substr(pos);
    if (overlong_) {
      pos += skipOverlongRest(rest, overlong_);
      continue;
    }
    std::size_t n = parseOne(rest, expired, lineInput_, overlong_, out);
    if (n == 0) break;
    pos += n;
  }
  buffer_.erase(0, pos);
}

void TerminalDecoder::feed(std::string_view bytes, std::vector<InputEvent>& out) {
  buffer_.append(bytes);
  drain(false, out);
}

void TerminalDecoder::expire(std::vector<InputEvent>& out) {
  drain(true, out);
  buffer_.clear();
  overlong_ = 0;
}

KeyPress keyOfByte(std::uint8_t b) {
  switch (b) {
    case 0x00:
      return charKey(' ', kCtrl).key;
    // ^H is what many terminals send for Backspace; a DOS program wants Backspace then.
    case 0x08:
    case 0x7F:
      return KeyPress{Key::Backspace, 0, 0};
    case 0x09:
      return KeyPress{Key::Tab, 0, 0};
    case 0x0D:
      return KeyPress{Key::Enter, 0, 0};
    case 0x1B:
      return KeyPress{Key::Escape, 0, 0};
    default:
      break;
  }
  if (b < 0x1B) return charKey(static_cast<char32_t>('a' + b - 1), kCtrl).key;
  if (b < 0x20) return charKey(static_cast<char32_t>("\\]^_"[b - 0x1C]), kCtrl).key;
  return charKey(b, 0).key;
}

void coalesceMotion(std::vector<InputEvent>& events) {
  auto isMotion = [](const InputEvent& e) {
    return e.type == InputEvent::MouseEvent && e.mouse.kind == MouseReport::Motion;
  };
  std::size_t kept = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (isMotion(events[i]) && i + 1 < events.size() && isMotion(events[i + 1])) continue;
    if (kept != i) events[kept] = events[i];
    ++kept;
  }
  events.resize(kept);
}

}  // namespace qz::input
