// The filter header and the post-filters (delta, image, x86 calls) on their own: the input is a packed
// filter header followed by output blocks of sizes the fuzzer picks, filtered as the decoders do.
#include <cstdlib>

#include "codec/bit_input.h"
#include "codec/filter_header.h"
#include "codec/output_path.h"
#include "codec/post_filters.h"
#include "fuzz_bytes.h"
#include "memory_host.h"

namespace {

constexpr size_t kLongestOutputBlock = 1u << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kvr;
  fuzz::FuzzBytes in(data, size);
  const size_t headerSize = in.Byte();
  fuzz::MemoryHost host;
  host.BeginEntry(in.Take(headerSize), in.Left());
  BitInput bits(host);
  PostFilters filters;
  if (!bits.Allocate() || !filters.Allocate()) std::abort();
  bits.StartEntry();
  ReadFilterHeader(bits, host, filters);
  if (host.GetErrorCode() != ERR_NONE) return 0;
  OutputPath path(host, filters);
  std::vector<uint8_t> target;
  while (in.Left() > 0) {
    const size_t blockSize = in.Number(2) % (kLongestOutputBlock + 1);
    const std::span<const uint8_t> block = in.Take(blockSize);
    target.assign(block.size(), 0);
    path.WriteBlock(block.data(), target.data(), block.size());
  }
  return 0;
}
