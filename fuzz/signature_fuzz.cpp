// The signature block and the certificate chain: the input is a signed file whose last bytes are the
// block; it is read, the bytes before it hashed, and the certificate and signed record opened with the
// root key this target is built with (the test root, so that seeds made with the test keys verify).
#include <string>

#include "engine/archive_cipher.h"
#include "engine/signature_check.h"
#include "platform/memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kvr;
  MemoryFile file(data, size);
  if (!file.IsOpen()) return 0;
  ErrorCode error = ERR_NONE;
  EngineCallbacks defaults;
  EngineCallbacks* client = &defaults;
  ArchiveCipher cipher{ErrorSink(error), client};
  SignatureVerifier verifier(ErrorSink(error), cipher, client);
  SignatureInfo info;
  const int64_t position = size >= kSignatureBlockSize ? int64_t(size - kSignatureBlockSize) : 0;
  verifier.Verify(file.Path(), position, false, info);
  return 0;
}
