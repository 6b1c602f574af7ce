#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

// Writes `bytes` to `path` atomically, readable and writable by the owner only
// (mode 0600): a hidden temporary file beside the target, then one rename.
// Readers see the old file or the new one, never a part. A symlink at `path`
// is replaced, never written through. On failure no temporary file is left
// behind, and the error is the OS's words for the first errno.
Result<void> writeOwnerOnly(const QByteArray& bytes, const QString& path);
