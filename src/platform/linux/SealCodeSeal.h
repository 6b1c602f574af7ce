#pragma once

#include "platform/CodeSeal.h"

#include <string>
#include <vector>

// The code signature on Linux: the bundle seal, signed by one of the trusted
// keys (Ed25519 public keys, Base64). Stateless past construction: safe to
// call from a worker thread.
class SealCodeSeal final : public CodeSeal {
public:
    explicit SealCodeSeal(std::vector<std::string> trustedKeys) : m_trustedKeys(std::move(trustedKeys)) {}

    Result<void> verify(const QString& bundlePath) const override;

private:
    std::vector<std::string> m_trustedKeys;
};
