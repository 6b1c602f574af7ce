#include "catalogue/FolderWatch.h"

#include <QFile>

#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

constexpr quint32 events = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// File systems whose changes all pass through this kernel: a network share
// or a FUSE mount changed elsewhere reports nothing.
bool reportsEveryChange(const QString& folder)
{
    struct statfs info {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    switch (quint64(info.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // XFS
    case 0x9123683E: // Btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // F2FS
    case 0x2FC12FC1: // ZFS
        return true;
    default:
        return false;
    }
}

} // namespace

FolderWatch::FolderWatch(Mode mode)
    : m_inotify(mode == Mode::watching ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1)
{
}

FolderWatch::~FolderWatch()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
}

std::optional<QSet<QString>> FolderWatch::changes(const QString& folder, const FileStamp& stamp)
{
    if (m_inotify < 0)
        return std::nullopt;
    drain();
    auto it = m_folders.find(folder);
    // Another folder under the name (the one watched was moved away with a
    // folder above it, or replaced), or none watched any more: start afresh.
    if (it != m_folders.end() && (it->gone || it->device != stamp.device || it->inode != stamp.inode)) {
        drop(it);
        it = m_folders.end();
    }
    if (it == m_folders.end()) {
        if (!reportsEveryChange(folder))
            return std::nullopt;
        const int descriptor = ::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), events);
        if (descriptor < 0)
            return std::nullopt;
        Watched watched;
        watched.descriptor = descriptor;
        watched.device = stamp.device;
        watched.inode = stamp.inode;
        it = m_folders.insert(folder, std::move(watched));
    }
    it->began = true;
    it->late.clear();
    // Untrusted, the scan looks at everything: what was reported so far is covered too.
    it->handed = it->changed;
    if (!it->trusted)
        return std::nullopt;
    return it->changed;
}

void FolderWatch::settle(const QString& folder)
{
    const auto it = m_folders.find(folder);
    if (it == m_folders.end() || !it->began)
        return;
    // What arrived while the scan ran may have come after the scan looked:
    // kept for the next one.
    drain();
    if (!it->began)
        return; // the folder went meanwhile
    it->began = false;
    it->trusted = true;
    it->changed.subtract(it->handed);
    it->changed.unite(it->late);
    it->handed.clear();
    it->late.clear();
}

void FolderWatch::forget(const QString& folder)
{
    const auto it = m_folders.find(folder);
    if (it != m_folders.end())
        drop(it);
}

void FolderWatch::drop(QHash<QString, Watched>::iterator it)
{
    ::inotify_rm_watch(m_inotify, it->descriptor);
    m_folders.erase(it);
}

void FolderWatch::drain()
{
    alignas(inotify_event) std::array<char, 16 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::read(m_inotify, buffer.data(), buffer.size());
        if (got <= 0)
            return; // nothing more (EAGAIN), or the descriptor failed: the next look finds out
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof event;
            at += ssize_t(sizeof event + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                for (Watched& watched : m_folders)
                    watched.trusted = false; // some changes were lost
                continue;
            }
            for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
                if (it->descriptor != event.wd)
                    continue;
                if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                    it->gone = true;
                    it->trusted = false;
                    it->began = false;
                } else if (event.len > 0) {
                    const QString changed = QFile::decodeName(name);
                    it->changed.insert(changed);
                    if (it->began)
                        it->late.insert(changed);
                }
                break;
            }
        }
    }
}
