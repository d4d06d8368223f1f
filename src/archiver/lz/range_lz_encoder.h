// The encoder of method 7: LZ77 over the entry's dictionary with every step range-coded by adaptive
// models, chosen by a price-based optimal parse over binary-tree matches (hash chains at the fast
// levels), behind the same optional x86 / delta / image filters as methods 1 to 4. One encoder serves
// a whole archive, so that solid entries continue the models and the window of the entries before them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/lz/filter_choice.h"
#include "archiver/writer_hooks.h"

namespace kvr {

struct RangeLzOptions {
  unsigned level = 7;       // 1 (fastest) .. 9 (strongest)
  LzFilterChoice filter{};  // for entries with a filter header
};

class RangeLzEncoder : public MethodEncoder {
 public:
  static constexpr uint8_t kMethod = 7;

  explicit RangeLzEncoder(const RangeLzOptions& options = {});
  ~RangeLzEncoder() override;
  RangeLzEncoder(const RangeLzEncoder&) = delete;
  RangeLzEncoder& operator=(const RangeLzEncoder&) = delete;

  // Method 7 only (ERR_UNKNOWN_METHOD otherwise). A solid entry must keep the dictionary size of the
  // entry before it (ERR_BAD_PARAMETER otherwise, as the decoder could not follow).
  ErrorCode EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) override;
  std::unique_ptr<MethodEncoder> Fresh() const override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kvr
