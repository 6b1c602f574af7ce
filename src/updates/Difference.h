#pragma once

#include "fennkit/DeltaPlan.h"
#include "fennkit/Release.h"
#include "fennkit/Seal.h"
#include "fennkit/SealFiles.h"
#include "fennkit/ZipMember.h"
#include "platform/Result.h"
#include "updates/RangeFetch.h"
#include "updates/Timing.h"
#include "web/WebClient.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CodeSeal;

// An update by difference: the release's bundle put together from the files
// the installed copy already has and the archive's other members, fetched by
// range. Its new seal is verified with the trusted keys before anything else
// is fetched, and every file is hashed against it as it is written. Anything
// unexpected ends it with the reason (for the log), and the install downloads
// the whole archive instead.
class Difference {
public:
    struct Means {
        WebClient web;
        QString host;
        Timing timing;
        std::vector<std::string> keys; // the trusted keys, as for the update list
        const CodeSeal& seal;          // checks the installed copy
        std::function<void(double)> progress; // the fraction of the bytes to fetch
    };
    // More than this share of the archive to fetch: the whole download is the
    // better way, and checks the archive's digest too.
    static constexpr double mostOfTheArchive = 0.9;

    Difference(Means means, Release release, QString installed);

    // The new bundle, put together in `folder` (made here), with `parts` the
    // local file that takes the fetched bytes; or why not.
    QCoro::Task<Result<QString>> assemble(QString parts, QString folder);

private:
    struct Layout {
        std::vector<ZipMember> members;
        std::string folder; // the bundle folder's name in the archive
    };
    struct Trusted {
        Seal seal;
        SealFiles::Content files;
    };

    Result<QUrl> address() const;
    QCoro::Task<Result<Layout>> fetchDirectory();
    QCoro::Task<Result<Trusted>> fetchSeal(const Layout& layout);
    QCoro::Task<Result<void>> fetchMembers(const DeltaPlan& plan);

    Means m_means;
    Release m_release;
    QString m_installed;
    QString m_parts;
    std::unique_ptr<RangeFetch> m_fetch;
};
