// `kvr keygen` and `kvr certify`: the signing workflow's keys. keygen writes NAME.key (the private key,
// PEM text, owner-only) and NAME.pub (the 258-byte public key record); certify signs a signer's record
// and name under a root key into a 384-byte certificate for `kvr a --sign`.
#pragma once

#include "kvr/requests.h"

namespace kvr::tool {

// Exit statuses; throw UsageError for requests that cannot be carried out as given.
int RunKeygen(const KeygenRequest& request);
int RunCertify(const CertifyRequest& request);

}  // namespace kvr::tool
