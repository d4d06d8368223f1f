// Listing through the engine's GetArchiveInfo: the engine walks every volume it can find without
// asking, and hands back copies of the selected entries (split entries once, packed sizes summed).
// A self-extractor's settings are shown as well.
#include "kvr/list_command.h"

#include <iostream>
#include <memory>

#include "engine/archive_engine.h"
#include "kvr/command_line.h"
#include "kvr/engine_open.h"
#include "kvr/exit_status.h"
#include "kvr/listing_format.h"
#include "kvr/pattern_use.h"
#include "kvr/sfx_payload_reader.h"

namespace kvr::tool {

int RunList(const ListRequest& request) {
  auto engine = std::make_unique<ArchiveEngine>();
  ArchiveCloser closer(*engine);
  if (const int status = OpenArchiveForJob(*engine, request.archive); status != 0) return status;

  std::unique_ptr<FileSpecList> patterns = engine->CreateList(kPatternList);
  std::unique_ptr<FileSpecList> entries = engine->CreateList(kEntryList);
  if (request.patterns.empty()) engine->AddPattern(patterns.get(), "*.*");
  for (const std::string& pattern : request.patterns) engine->AddPattern(patterns.get(), EnginePattern(pattern));
  ArchiveInfo info;
  engine->GetArchiveInfo(patterns.get(), nullptr, nullptr, entries.get(), &info);
  const ErrorCode code = engine->GetErrorCode();
  PatternUse patternUse(request.patterns);
  for (const FileEntry& entry : entries->Entries()) patternUse.See(entry.name);
  // A damaged archive still shows what could be read in the table; JSON is all or nothing.
  if (code == ERR_NONE || !request.json) {
    Listing listing{request.archive, engine->ArchiveComment(), info.solid != 0, info.multiVolume != 0,
                    std::move(entries->Entries())};
    const std::optional<SfxSettings> selfExtractor = ReadSelfExtractorSettings(request.archive);
    if (request.json) {
      std::cout << FormatListingJson(listing, selfExtractor);
    } else {
      std::cout << (selfExtractor ? FormatSelfExtractorLines(*selfExtractor) : std::string())
                << FormatListingTable(listing);
    }
    std::cout << std::flush;
  }
  if (code != ERR_NONE) return ReportArchiveResult(request.archive, code);
  const bool unmatched = patternUse.ReportUnmatched();
  const bool unended = !NoteMissingEnd(*engine, request.archive);
  return unmatched || unended ? kExitWarnings : 0;
}

}  // namespace kvr::tool
