// The public key that every signature chain starts from: the only key trusted without a certificate.
// Its value is a setting of the build (the KVR_ROOT_PUBLIC_KEY file); a build without one carries an
// empty record and verifies no signature.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvr {

// kRsaKeyRecordSize bytes, or none (size 0) when the build names no key. Defined in a generated source.
extern const uint8_t kRootPublicKeyRecord[];
extern const size_t kRootPublicKeyRecordSize;

}  // namespace kvr
