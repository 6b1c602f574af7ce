// Night and episode index files of any content. Each run writes the input as
// one to three files into an emptied folder and reads the folder back, as the
// window does. Whatever the files say, an opening URL must carry the project
// exactly: no id or folder may add or change a query item.

#include "FuzzSupport.h"

#include "catalogue/Projects.h"
#include "catalogue/Thumbnail.h"

#include <QCoreApplication>
#include <QUrlQuery>

#include <cstdint>

namespace {

const std::filesystem::path& folder()
{
    static const std::filesystem::path path = [] {
        const auto p = Fuzz::scratch() / "projects";
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

void checkOrder(const QList<Project>& projects)
{
    for (qsizetype i = 1; i < projects.size(); ++i)
        Fuzz::check(!(projects[i - 1].modified < projects[i].modified), "not newest first");
}

void checkThumb(const Project& project)
{
    if (project.hasThumb())
        Fuzz::check(Thumbnail::readable(project.thumb), "an unreadable thumbnail kept");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Image formats come from plugins, which want an application object.
    // Never deleted: destroyed at exit, it would take the readers' pool with
    // it, whose threads end detached, and one still ending when LeakSanitizer
    // looks has lost its thread data (seen once in a minute's run as a
    // 152-byte "leak" made in QThreadPrivate).
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool episodes = data[0] & 1;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    Fuzz::empty(folder());
    // Pieces are separated by a form feed: several files exercise the order
    // and the one-per-folder rule.
    std::size_t start = 0;
    for (int n = 0; n < 3 && start <= input.size(); ++n) {
        const std::size_t end = std::min(input.find('\f', start), input.size());
        // An episode's third piece is the thumbnail of the episode whose id is "t".
        const std::string name = episodes && n == 2 ? std::string("t.jpg")
                                                    : std::to_string(n) + (episodes ? ".lunavo" : ".meta.json");
        Fuzz::writeFile(folder() / name, input.substr(start, end - start));
        start = end + 1;
    }
    const QString path = QString::fromStdString(folder().string());

    if (!episodes) {
        const QList<Project> nights = Projects::nights(path);
        checkOrder(nights);
        for (const Project& night : nights) {
            checkThumb(night);
            Fuzz::check(night.links.size() == 2, "a night without its two links");
            for (const ProjectLink& link : night.links) {
                Fuzz::check(link.url.isValid() && link.url.scheme() == link.varn, "a night link is broken");
                const QUrlQuery query(link.url);
                Fuzz::check(query.queryItems().size() == 1, "a night link carries extra query items");
                Fuzz::check(query.queryItemValue(QStringLiteral("project"), QUrl::FullyDecoded) == night.id,
                            "a night link carries another id");
            }
        }
    } else {
        const QList<Project> episodes = Projects::episodes(path);
        checkOrder(episodes);
        QSet<QUrl> seen;
        for (const Project& episode : episodes) {
            checkThumb(episode);
            for (const ProjectLink& link : episode.links) {
                Fuzz::check(link.url.isValid() && link.url.scheme() == QStringLiteral("lunavo"),
                            "an episode link is broken");
                const QUrlQuery query(link.url);
                Fuzz::check(query.queryItems().size() == 1 && query.hasQueryItem(QStringLiteral("folder")),
                            "an episode link carries extra query items");
            }
            if (!episode.links.isEmpty()) {
                Fuzz::check(!seen.contains(episode.links.first().url), "two episodes for one folder");
                seen.insert(episode.links.first().url);
            }
        }
    }
    return 0;
}
