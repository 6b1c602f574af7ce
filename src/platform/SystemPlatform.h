#pragma once

#include "platform/Places.h"
#include "platform/Platform.h"

#include <memory>
#include <string>
#include <vector>

// The OS facilities of the machine this build is for, made in one place for
// every run of the program, benchmark and end-to-end test; the updater gets
// them as a Platform. Which implementation stands behind each interface is
// this class's business alone (linux/SystemPlatform.cpp on Linux).
class SystemPlatform {
public:
    // keys: the Base64 public keys whose bundle seals are trusted.
    SystemPlatform(const Places& places, const std::vector<std::string>& keys);
    ~SystemPlatform();
    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;

    const Workspace& workspace() const;
    Platform platform() const;

private:
    struct Parts;
    std::unique_ptr<const Parts> m_parts;
};
