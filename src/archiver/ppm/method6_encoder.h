// The encoder of method 6: the decoder's PPM model driving a range encoder that narrows and
// normalises at exactly the decoder's points. One encoder serves one archive: in a solid archive an
// entry continues the model the previous method-6 entry left (the stream's continue flag); otherwise
// each entry starts a new model with the configured order and memory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "archiver/archive_writer.h"
#include "archiver/writer_hooks.h"
#include "codec/ppm/ppm_model.h"

namespace kvr {

struct PpmEncoderOptions {
  static constexpr int kMinOrder = 2;
  static constexpr int kMaxOrder = 64;
  static constexpr uint32_t kMinMemoryMegabytes = 1;
  static constexpr uint32_t kMaxMemoryMegabytes = 1023;

  int order = 16;
  uint32_t memoryMegabytes = 64;
};

class Method6Encoder final : public MethodEncoder {
 public:
  explicit Method6Encoder(const PpmEncoderOptions& options = {});
  ~Method6Encoder() override;
  Method6Encoder(const Method6Encoder&) = delete;
  Method6Encoder& operator=(const Method6Encoder&) = delete;

  // Method 6 only (ERR_UNKNOWN_METHOD otherwise); ERR_BAD_PARAMETER for an order or memory out of
  // range, ERR_NO_MEMORY when the model's memory can't be had.
  ErrorCode EncodeStream(const EncodeRequest& request, ByteSource& input, ByteSink& output) override;
  std::unique_ptr<MethodEncoder> Fresh() const override { return std::make_unique<Method6Encoder>(options_); }

  // The model after the last entry; tests read its events (restarts, merge passes).
  const ppm::PpmModel& Model() const;

 private:
  struct State;
  PpmEncoderOptions options_;
  std::unique_ptr<State> state_;
};

void RegisterMethod6Encoder(ArchiveWriter& writer, Method6Encoder& encoder);

}  // namespace kvr
