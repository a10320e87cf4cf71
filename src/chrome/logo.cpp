#include "chrome/logo.hpp"

#include <string_view>

#include "ui/draw.hpp"

namespace qz::menu {

namespace {

// The art in a readable notation: '#' full block, '^' upper half block, ']' right half
// block, ':' light shade (the letters' shadow on the floor), ' ' background. The short
// letters leave the space above them free for the tip of the emblem, which is drawn after
// the logo and reaches down to row 14 over "vo".
constexpr std::array<std::string_view, kLogoRows> kArt{{
    "^^##^^                            ##                     ##",
    "  ##                              ##                ##   ##",
    "  ##                              ##                ##   ##",
    "  ##   ^^^^## ##^^^ ##  ## ##^^## ## ^^^^## ##^^## ^##^^ ##^^##",
    "  ##   ]#^^## ##    ]# ]#  ##  ## ## ]#^^## ##  ##  ##   ##  ##",
    "  ##   ##  ## ##     ####  ##  ## ## ##  ## ##  ##  ##   ##  ##",
    "  ^^   ^^^^^^ ^^      ^^   ^^^^^^ ^^ ^^^^^^ ^^  ^^  ^^^^ ^^  ^^",
    "  ::   :::::: ::      ::   :::::: :: :::::: ::  ::  :::: ::  ::",
}};

char toCp437(char c) {
  switch (c) {
    case '#':
      return '\xDB';
    case '^':
      return '\xDF';
    case ']':
      return '\xDE';
    case ':':
      return '\xB1';
    default:
      return ' ';
  }
}

std::array<std::string, kLogoRows> buildRows() {
  std::array<std::string, kLogoRows> rows;
  for (std::size_t r = 0; r < kArt.size(); ++r) {
    for (char c : kArt[r]) rows[r].push_back(toCp437(c));
  }
  return rows;
}

}  // namespace

const std::array<std::string, kLogoRows>& logoRows() {
  static const std::array<std::string, kLogoRows> rows = buildRows();
  return rows;
}

void drawLogo(Shell& sh, int fg, int bg) {
  const auto& rows = logoRows();
  for (int r = 0; r < kLogoRows; ++r) {
    writeAt(sh, kLogoColumn, kLogoTopRow + r, rows[static_cast<std::size_t>(r)], fg, bg);
  }
}

}  // namespace qz::menu
