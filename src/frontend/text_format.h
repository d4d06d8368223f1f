// Formats the numbered strings of the language text with typed arguments. Language texts come from the
// payload and are hostile, so they never reach the C library's printf: anything but a known insert with a
// matching argument is copied through as it stands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace kvr {

// One insert value: a text or an integer. Integers keep their signedness so that %u never shows a
// negative value as a huge number.
class FormatArg {
 public:
  enum class Kind { Text, Unsigned, Signed };

  FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
  FormatArg(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}
  FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}
  template <typename T>
    requires std::is_integral_v<T>
  FormatArg(T value) {
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Signed;
      signed_ = value;
    } else {
      kind_ = Kind::Unsigned;
      unsigned_ = value;
    }
  }

  Kind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  // Unsigned value for %u, %lu and !u!; false for texts and negative numbers.
  bool AsUnsigned(uint64_t& out) const;
  // Signed value for %ld and !d!; false for texts and numbers above INT64_MAX.
  bool AsSigned(int64_t& out) const;

 private:
  Kind kind_ = Kind::Text;
  std::string_view text_;
  uint64_t unsigned_ = 0;
  int64_t signed_ = 0;
};

// Inserts understood, everything else is copied literally:
//   printf style, taking the arguments in order:   %s (text)  %u %lu (number >= 0)  %ld (number)  %% (a "%")
//   message style, by argument number 1..99:       %N and %N!s! (text)  %N!d! (number)  %N!u! (number >= 0)
// A printf-style insert consumes the next argument even when its kind does not fit (the insert is then
// copied literally), so later inserts still meet the arguments meant for them. A numbered insert without
// its argument, or with one of the wrong kind, is copied literally as well.
std::string FormatText(std::string_view format, std::span<const FormatArg> args);
std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace kvr
