#pragma once

#include <QString>

// The folder of this user's live endpoints and locks (the single-instance
// socket, the install locks): "varnfenn" in $XDG_RUNTIME_DIR when that is the
// user's alone, else "varnfenn-<uid>" in the temporary folder; made with mode
// 0700, or closed again when it is the user's own and was left open; never
// one that someone else owns. Empty when neither is safe.
namespace RuntimeFolder {

QString path();

} // namespace RuntimeFolder
