// The parts of the writer's plug-in interfaces that are shared by every implementation: packing from
// memory through the streaming entry point, and entry encryption gathered for whole-entry ciphers.
#include "archiver/writer_hooks.h"

#include "archiver/byte_streams.h"

namespace kvr {

ErrorCode MethodEncoder::Encode(const EncodeRequest& request, std::span<const uint8_t> data,
                                std::vector<uint8_t>& packed) {
  EncodeRequest whole = request;
  whole.size = data.size();
  SpanSource input(data);
  packed.clear();
  VectorSink output(packed);
  return EncodeStream(whole, input, output);
}

ErrorCode EntryEncryptor::Begin() {
  gathered_.clear();
  return ERR_NONE;
}

ErrorCode EntryEncryptor::Update(std::span<const uint8_t> packed, std::vector<uint8_t>&) {
  gathered_.insert(gathered_.end(), packed.begin(), packed.end());
  return ERR_NONE;
}

ErrorCode EntryEncryptor::End(std::vector<uint8_t>& out) {
  const ErrorCode error = Encrypt(gathered_);
  if (error == ERR_NONE) out.insert(out.end(), gathered_.begin(), gathered_.end());
  gathered_.clear();
  return error;
}

}  // namespace kvr
