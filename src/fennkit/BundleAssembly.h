#pragma once

#include "fennkit/DeltaPlan.h"
#include "fennkit/Seal.h"
#include "fennkit/SealFiles.h"

#include <filesystem>

// Puts a release's bundle together at a new folder from its trusted seal, as
// the plan says: folders and symlinks as sealed, each file copied from the
// installed copy or expanded from its fetched member, hashed as it is written.
// A file that is not what the seal says throws SealFailure (a copy changed on
// disk since its check, a member that doesn't match its sealed digest);
// damaged members throw ZipLayoutError, the file system std::system_error.
// Call it off the main thread: it reads and writes the whole bundle.
class BundleAssembly {
public:
    struct Sources {
        int installedFd = -1; // the installed bundle folder
        int archiveFd = -1;   // the archive's file, the fetched members at their places
    };

    static void build(const Seal& seal, const SealFiles::Content& sealFiles, const DeltaPlan& plan,
                      const Sources& sources, const std::filesystem::path& destination);
};
