#pragma once
// Length-limited text as the DOS program keeps it: CP437 bytes, cut on assignment to the
// field's own maximum (never more than 255 characters).

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace qz {

template <std::size_t Max>
class ShortString {
  static_assert(Max >= 1 && Max <= 255);

 public:
  ShortString() = default;
  ShortString(std::string_view s) : text_(s.substr(0, std::min(s.size(), Max))) {}  // NOLINT
  ShortString(const char* s) : ShortString(std::string_view(s)) {}                  // NOLINT
  ShortString(const std::string& s) : ShortString(std::string_view(s)) {}           // NOLINT

  ShortString& operator=(std::string_view s) {
    text_.assign(s.substr(0, std::min(s.size(), Max)));
    return *this;
  }
  ShortString& operator=(const char* s) { return *this = std::string_view(s); }
  ShortString& operator=(const std::string& s) { return *this = std::string_view(s); }
  ShortString& operator+=(std::string_view s) {
    text_.append(s.substr(0, std::min(s.size(), Max - text_.size())));
    return *this;
  }
  ShortString& operator+=(char c) {
    if (text_.size() < Max) text_.push_back(c);
    return *this;
  }

  static constexpr std::size_t maxLength() { return Max; }
  const std::string& str() const { return text_; }
  operator const std::string&() const { return text_; }  // NOLINT
  operator std::string_view() const { return text_; }    // NOLINT
  std::size_t size() const { return text_.size(); }
  std::size_t length() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  const char* c_str() const { return text_.c_str(); }
  char operator[](std::size_t i) const { return text_[i]; }
  char& operator[](std::size_t i) { return text_[i]; }
  void clear() { text_.clear(); }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.text_ == b; }
  friend std::string operator+(const ShortString& a, std::string_view b) {
    return a.text_ + std::string(b);
  }
  friend std::string operator+(std::string_view a, const ShortString& b) {
    return std::string(a) + b.text_;
  }

 private:
  std::string text_;
};

// Cuts a text to at most n characters (the ShortString rule for an anonymous value).
inline std::string cutTo(std::string_view s, std::size_t n) {
  return std::string(s.substr(0, std::min(s.size(), n)));
}

}  // namespace qz
