/*
 * Stands in for the code seal check: each verify() is counted, and the presence of one marker file
 * decides between success and an error.
 */
#pragma once

#include "platform/CodeSeal.h"

#include <QFileInfo>

#include <atomic>

// A seal that breaks when the bundle holds "Contents/Resources/tampered".
class FakeCodeSeal final : public CodeSeal {
public:
    mutable std::atomic<int> calls = 0;

    Result<void> verify(const QString& bundlePath) const override
    {
        ++calls;
        if (QFileInfo::exists(bundlePath + QStringLiteral("/Contents/Resources/tampered")))
            return PlatformError{QStringLiteral("a file changed")};
        return {};
    }
};
