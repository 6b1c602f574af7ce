#pragma once

#include "platform/ZipExpander.h"

#include <atomic>

// Expands with the unzip tool: a stand-in for the real expander in tests of
// its users. Safe to call from a worker thread.
class FakeZipExpander final : public ZipExpander {
public:
    mutable std::atomic<int> calls = 0;
    Result<void> expand(const QString& archive, const QString& destination) const override;
};
