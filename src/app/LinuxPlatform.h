#pragma once

#include "platform/Platform.h"
#include "platform/linux/DesktopEntryRegistry.h"
#include "platform/linux/FreedesktopTrash.h"
#include "platform/linux/LibarchiveZip.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/ProcRunningApps.h"
#include "platform/linux/SealCodeSeal.h"

#include <string>
#include <vector>

// The OS facilities of a Linux desktop, owned in one place for a run of the
// program; the updater gets them as a Platform.
class LinuxPlatform {
public:
    // keys: the Base64 public keys whose bundle seals are trusted.
    LinuxPlatform(Places places, const std::vector<std::string>& keys);

    const Workspace& workspace() const { return m_workspace; }
    Platform platform() const;

private:
    LinuxWorkspace m_workspace;
    ProcRunningApps m_running;
    FreedesktopTrash m_trash;
    LibarchiveZip m_zip;
    SealCodeSeal m_seal;
    DesktopEntryRegistry m_registry;
};
