/*
 * Holds the key maps as constant arrays, each exposed through a span accessor. Lookups elsewhere
 * scan them front to back and take the first match, so an entry listed twice would only ever yield
 * its first value. The spans point at namespace-scope arrays with static storage, so they stay
 * valid for the whole run.
 */
#include "input/key_tables.hpp"

namespace qz::input {
namespace {

// Several numbers name one key (1 and 7 Home, 4 and 8 End) because terminals differ in which they
// send; 16 and 22 are absent, so tildeKey yields Key::None for them.
constexpr NumberedKey kTildeKeys[] = {
    {1, Key::Home},     {2, Key::Insert}, {3, Key::Delete}, {4, Key::End},  {5, Key::PageUp},
    {6, Key::PageDown}, {7, Key::Home},   {8, Key::End},    {11, Key::F1},  {12, Key::F2},
    {13, Key::F3},      {14, Key::F4},    {15, Key::F5},    {17, Key::F6},  {18, Key::F7},
    {19, Key::F8},      {20, Key::F9},    {21, Key::F10},   {23, Key::F11}, {24, Key::F12},
};

constexpr FinalKey kFinalKeys[] = {
    {'A', Key::Up},   {'B', Key::Down}, {'C', Key::Right}, {'D', Key::Left},
    {'H', Key::Home}, {'F', Key::End},  {'E', Key::Begin}, {'P', Key::F1},
    {'Q', Key::F2},   {'R', Key::F3},   {'S', Key::F4},
};

// Both 8 and 127 map to Backspace, matching keyOfByte, which treats either byte as Backspace.
constexpr CodedKey kCodedKeys[] = {
    {27, Key::Escape},     {13, Key::Enter},       {9, Key::Tab},       {8, Key::Backspace},
    {127, Key::Backspace}, {57414, Key::Enter},  // keypad Enter
    {57417, Key::Left},    {57418, Key::Right},    {57419, Key::Up},    {57420, Key::Down},
    {57421, Key::PageUp},  {57422, Key::PageDown}, {57423, Key::Home},  {57424, Key::End},
    {57425, Key::Insert},  {57426, Key::Delete},   {57427, Key::Begin},
};

constexpr CodedChar kCodedKeypadChars[] = {
    {57399, '0'}, {57400, '1'}, {57401, '2'}, {57402, '3'}, {57403, '4'}, {57404, '5'},
    {57405, '6'}, {57406, '7'}, {57407, '8'}, {57408, '9'}, {57409, '.'}, {57410, '/'},
    {57411, '*'}, {57412, '-'}, {57413, '+'}, {57415, '='},
};

constexpr KeypadFinal kKeypadFinals[] = {
    {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'},
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'}, {'u', '5'},
    {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'}, {'X', '='},
};

// Columns are plain, Shift, Ctrl, Alt; a 0 word, as Begin with Alt, makes biosKeyWord return 0 and
// the key is dropped.
constexpr SpecialWords kSpecialWords[] = {
    {Key::Enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {Key::Tab, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {Key::Backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {Key::Escape, 0x011B, 0x011B, 0x011B, 0x0100},
    {Key::Up, 0x4800, 0x4800, 0x8D00, 0x9800},
    {Key::Down, 0x5000, 0x5000, 0x9100, 0xA000},
    {Key::Left, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {Key::Right, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {Key::Home, 0x4700, 0x4700, 0x7700, 0x9700},
    {Key::End, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {Key::PageUp, 0x4900, 0x4900, 0x8400, 0x9900},
    {Key::PageDown, 0x5100, 0x5100, 0x7600, 0xA100},
    {Key::Insert, 0x5200, 0x5200, 0x9200, 0xA200},
    {Key::Delete, 0x5300, 0x5300, 0x9300, 0xA300},
    {Key::Begin, 0x4C00, 0x4C00, 0x8F00, 0x0000},
    {Key::F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {Key::F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {Key::F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {Key::F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {Key::F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {Key::F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {Key::F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {Key::F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {Key::F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {Key::F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {Key::F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {Key::F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
};

// Scan codes run on consecutively within a row: in the third row 'a' is 1Eh and '`' 29h; in the
// fourth '\\' is 2Bh and 'z' 2Ch.
constexpr ScanRow kScanRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
    {" ", " ", 0x39},
};

// The decoder folds Shift into the character, so a shifted character arrives as itself ('@', '_',
// '^') and needs its own entry beside its unshifted key; '+' repeats the Alt word of '='. A 0 Ctrl
// word drops the key, and a 0 Alt word falls back to the scan code alone.
constexpr ModifiedCharWords kModifiedCharWords[] = {
    {' ', 0x3920, 0x3920}, {'1', 0, 0x7800},      {'2', 0x0300, 0x7900}, {'@', 0x0300, 0},
    {'3', 0, 0x7A00},      {'4', 0, 0x7B00},      {'5', 0, 0x7C00},      {'6', 0x071E, 0x7D00},
    {'^', 0x071E, 0},      {'7', 0, 0x7E00},      {'8', 0, 0x7F00},      {'9', 0, 0x8000},
    {'0', 0, 0x8100},      {'-', 0x0C1F, 0x8200}, {'_', 0x0C1F, 0x8200}, {'=', 0, 0x8300},
    {'+', 0, 0x8300},      {'[', 0x1A1B, 0},      {']', 0x1B1D, 0},      {'\\', 0x2B1C, 0},
};

}  // namespace

std::span<const NumberedKey> tildeKeys() {
  return kTildeKeys;
}
std::span<const FinalKey> finalKeys() {
  return kFinalKeys;
}
std::span<const CodedKey> codedKeys() {
  return kCodedKeys;
}
std::span<const CodedChar> codedKeypadChars() {
  return kCodedKeypadChars;
}
std::span<const KeypadFinal> keypadFinals() {
  return kKeypadFinals;
}
std::span<const SpecialWords> specialWords() {
  return kSpecialWords;
}
std::span<const ScanRow> scanRows() {
  return kScanRows;
}
std::span<const ModifiedCharWords> modifiedCharWords() {
  return kModifiedCharWords;
}

}  // namespace qz::input
