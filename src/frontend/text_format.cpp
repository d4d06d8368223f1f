// Typed, literal-by-default formatting of language strings: no C library formatter, no locale, and no
// allocation beyond the result.
#include "frontend/text_format.h"

#include <charconv>
#include <limits>

namespace kvr {
namespace {

constexpr size_t kMaxInsertNumberDigits = 2;  // %1 .. %99

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

template <typename T>
void AppendDecimal(std::string& out, T value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  if (ec == std::errc()) out.append(digits, end);
}

bool AppendText(const FormatArg& arg, std::string& out) {
  if (arg.kind() != FormatArg::Kind::Text) return false;
  out.append(arg.text());
  return true;
}

bool AppendUnsigned(const FormatArg& arg, std::string& out) {
  uint64_t value = 0;
  if (!arg.AsUnsigned(value)) return false;
  AppendDecimal(out, value);
  return true;
}

bool AppendSigned(const FormatArg& arg, std::string& out) {
  int64_t value = 0;
  if (!arg.AsSigned(value)) return false;
  AppendDecimal(out, value);
  return true;
}

struct PrintfConversion {
  std::string_view letters;
  bool (*append)(const FormatArg&, std::string&);
};
constexpr PrintfConversion kPrintfConversions[] = {
    {"s", AppendText}, {"u", AppendUnsigned}, {"lu", AppendUnsigned}, {"ld", AppendSigned}};

// `insert` follows a "%" and is not a digit. Returns the characters of a printf-style insert that was
// written to `out`, or 0 when the text is to be copied literally. Inserts that take an argument consume
// one even when they fail, so a bad insert does not shift the arguments of the later ones.
size_t PrintfInsert(std::string_view insert, std::span<const FormatArg> args, size_t& nextArg,
                    std::string& out) {
  if (insert.starts_with('%')) {
    out += '%';
    return 1;
  }
  for (const PrintfConversion& conversion : kPrintfConversions) {
    if (!insert.starts_with(conversion.letters)) continue;
    if (nextArg >= args.size()) return 0;
    const FormatArg& arg = args[nextArg++];
    return conversion.append(arg, out) ? conversion.letters.size() : 0;
  }
  return 0;
}

// `insert` follows a "%" and starts with a digit: %N, or %N!x! with x one of s, d, u. Returns the
// characters written as an insert, or 0 for a literal copy.
size_t NumberedInsert(std::string_view insert, std::span<const FormatArg> args, std::string& out) {
  size_t digits = 0;
  size_t number = 0;
  while (digits < insert.size() && digits < kMaxInsertNumberDigits && IsDigit(insert[digits])) {
    number = number * 10 + size_t(insert[digits] - '0');
    ++digits;
  }
  if (number == 0 || number > args.size()) return 0;
  const FormatArg& arg = args[number - 1];

  std::string_view kind = "s";
  size_t length = digits;
  if (digits < insert.size() && insert[digits] == '!') {
    size_t close = insert.find('!', digits + 1);
    if (close != std::string_view::npos) {
      kind = insert.substr(digits + 1, close - digits - 1);
      length = close + 1;
    }
  }
  bool written = false;
  if (kind == "s") {
    written = AppendText(arg, out);
  } else if (kind == "d") {
    written = AppendSigned(arg, out);
  } else if (kind == "u") {
    written = AppendUnsigned(arg, out);
  }
  return written ? length : 0;
}

}  // namespace

bool FormatArg::AsUnsigned(uint64_t& out) const {
  if (kind_ == Kind::Unsigned) {
    out = unsigned_;
    return true;
  }
  if (kind_ == Kind::Signed && signed_ >= 0) {
    out = uint64_t(signed_);
    return true;
  }
  return false;
}

bool FormatArg::AsSigned(int64_t& out) const {
  if (kind_ == Kind::Signed) {
    out = signed_;
    return true;
  }
  if (kind_ == Kind::Unsigned && unsigned_ <= uint64_t(std::numeric_limits<int64_t>::max())) {
    out = int64_t(unsigned_);
    return true;
  }
  return false;
}

std::string FormatText(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(format.size());
  size_t nextArg = 0;
  size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    std::string_view insert = format.substr(i + 1);
    size_t used = (!insert.empty() && IsDigit(insert[0])) ? NumberedInsert(insert, args, out)
                                                      : PrintfInsert(insert, args, nextArg, out);
    if (used == 0) {
      // Not an insert: the "%" goes out as it stands and the scan resumes right after it, which copies
      // the rest of the would-be insert literally.
      out += '%';
      i += 1;
    } else {
      i += 1 + used;
    }
  }
  return out;
}

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
  return FormatText(format, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace kvr
