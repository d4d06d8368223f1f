// Texts of the string table prepared for a toolkit that marks mnemonics with "_" instead of "&".
#pragma once

#include <string>
#include <string_view>

namespace kvr {

// "&Extract" becomes "_Extract", "&&" a single "&", and a literal "_" is doubled so it stays one.
std::string UnderlineMnemonic(std::string_view text);

}  // namespace kvr
