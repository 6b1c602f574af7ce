#pragma once

#include "crash/CrashEvent.h"

#include <QList>
#include <QString>

// A process's memory map as /proc/<pid>/maps lists it: which file each
// address range comes from. A crash record carries the crashed process's map,
// so its addresses can be placed in images even though the next process has
// them loaded elsewhere.
class ProcessMaps {
public:
    struct Mapping {
        quint64 start = 0;
        quint64 end = 0;
        bool executable = false;
        quint64 offset = 0;
        quint64 inode = 0;
        QString path;
    };

    static ProcessMaps parse(const QByteArray& text);
    static ProcessMaps current();

    const Mapping* find(quint64 address) const;
    // The address in `other` that holds the same byte of the same file (same
    // path and inode), when `other` has it mapped executable.
    std::optional<quint64> translate(quint64 address, const ProcessMaps& other) const;
    // Where the image that holds `path` begins.
    std::optional<quint64> imageBase(const QString& path) const;
    // The files with executable code, each once, in address order.
    QList<CrashEvent::Image> images() const;

    const QList<Mapping>& mappings() const { return m_mappings; }

private:
    QList<Mapping> m_mappings;
};
