/*
 * Builds one set of Linux services and hands them out through the platform's interfaces. The
 * constructor creates them all together in Parts, const from then on, and platform() and
 * workspace() give access to that same set. What workspace() returns is a reference into Parts, so
 * it must not outlive this object.
 */
#include "platform/SystemPlatform.h"

#include "platform/linux/DesktopEntryRegistry.h"
#include "platform/linux/FreedesktopTrash.h"
#include "platform/linux/LibarchiveZip.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/ProcRunningApps.h"
#include "platform/linux/SealCodeSeal.h"

// A Linux desktop: freedesktop entries and Trash, /proc, libarchive, and the
// bundle seal in place of code signing.
struct SystemPlatform::Parts {
    // Only the running-apps service is narrowed to a folder; an empty one means every folder.
    Parts(const Places& places, const std::vector<std::string>& keys)
        : workspace(places), running(places.runningAppsWithin), seal(keys), registry(places)
    {
    }

    LinuxWorkspace workspace;
    ProcRunningApps running;
    FreedesktopTrash trash;
    LibarchiveZip zip;
    SealCodeSeal seal;
    DesktopEntryRegistry registry;
};

SystemPlatform::SystemPlatform(const Places& places, const std::vector<std::string>& keys)
    : m_parts(std::make_unique<const Parts>(places, keys))
{
}

// Defaulted here because unique_ptr can delete Parts only where its full definition is known.
SystemPlatform::~SystemPlatform() = default;

const Workspace& SystemPlatform::workspace() const
{
    return m_parts->workspace;
}

Platform SystemPlatform::platform() const
{
    return {
        .workspace = m_parts->workspace,
        .running = m_parts->running,
        .trash = m_parts->trash,
        .zip = m_parts->zip,
        .seal = m_parts->seal,
        .registry = m_parts->registry,
    };
}
