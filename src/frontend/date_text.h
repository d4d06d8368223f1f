// Date and time texts for the prompts: a UTC file time shown in local time, in a fixed numeric form
// (2024-05-17 and 13:45:10) that reads the same in every language of the string table.
#pragma once

#include <string>

#include "util/dos_time.h"

namespace kvr {

// Both texts empty when the time cannot be converted.
void LocalDateTimeTexts(FileTime utc, std::string& date, std::string& time);

}  // namespace kvr
