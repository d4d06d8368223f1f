// Installing the front end's answers in its engine, and the texts and folders those answers build.
#pragma once

#include <string>

#include "engine/records.h"
#include "frontend/front_end.h"
#include "frontend/string_table.h"
#include "util/path.h"

namespace kvr {

// Hands fe.answers to fe.engine with SetCallbacks.
void InstallCallbacks(FrontEnd& fe);

// The replace question's size and date line: string 20 (under 1024 bytes) or 21 (KB), from the low
// 32 bits of the size and the last-write time in local time.
std::string FormatFileLine(const StringTable& strings, const FindData& record);

// The folder that the disk prompt hands to the engine. A text that differs from the proposed folder
// (ignoring case) is settled: empty falls back to the proposal, and where drives exist one character
// gets ":\" and two characters get "\" (D and D: become D:\). Anything else goes as typed.
std::string SettleDiskFolder(std::string typed, const std::string& proposed, const PathStyle& style = kNativePaths);

// Longest password handed over again without asking, in characters.
inline constexpr size_t kMaxRepeatedPasswordChars = 249;
// Longest text the prompts' edit fields take, in characters.
inline constexpr size_t kMaxFieldChars = 271;

}  // namespace kvr
