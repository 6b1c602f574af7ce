/*
 * Builds workspace and registry from the same places and the seal from the keys, then gathers the
 * six members into a Platform.
 */
#include "app/LinuxPlatform.h"

LinuxPlatform::LinuxPlatform(Places places, const std::vector<std::string>& keys)
    : m_workspace(places), m_seal(keys), m_registry(places)
{
}

Platform LinuxPlatform::platform() const
{
    return {
        .workspace = m_workspace,
        .running = m_running,
        .trash = m_trash,
        .zip = m_zip,
        .seal = m_seal,
        .registry = m_registry,
    };
}
