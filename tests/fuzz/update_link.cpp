// The links the program is asked to open (a launch argument or a line from
// the single-instance socket): a link is first taken as the listener takes a
// line, then read as an update link. Whatever it says, an update link names
// exactly one app of the catalogue, and only when both the hand-made host
// reading and Qt's URL reading see the host "update".

#include "FuzzSupport.h"

#include "app/SingleInstance.h"
#include "app/UpdateLink.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstdint>

namespace {

const QList<Varn>& catalogue()
{
    static const QList<Varn> all = Varn::all({});
    return all;
}

void checkTarget(const QString& link)
{
    const auto varn = UpdateLink::target(link, catalogue());
    if (!varn)
        return;
    Fuzz::check(catalogue().contains(*varn), "a link names an app outside the catalogue");
    Fuzz::check(UpdateLink::host(link) == QStringLiteral("update"), "an update link whose host is not \"update\"");
    // Qt's reading of the same text must agree on the host, so no trick of
    // the authority (user info, port, brackets) makes the two disagree.
    const QUrl url(link, QUrl::StrictMode);
    Fuzz::check(url.isValid(), "an update link that is no valid URL");
    Fuzz::check(url.host() == QStringLiteral("update"), "Qt reads another host than \"update\"");
    // The app named is the first "app" item's value, exactly.
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const auto first = std::find_if(items.begin(), items.end(), [](const auto& item) {
        return item.first == QStringLiteral("app");
    });
    Fuzz::check(first != items.end() && first->second == varn->id, "the app named is not the first app item");
    // The question put to the user carries nothing of the link but the app.
    const auto question = UpdateLink::question(*varn, QStringLiteral("localhost"));
    Fuzz::check(question.text == QStringLiteral("Update ") + varn->name + QStringLiteral("?"),
                "the question's text holds more than the app's name");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Whatever text reaches the parser directly (any decoding of any bytes).
    checkTarget(QString::fromUtf8(bytes));
    checkTarget(QString::fromLatin1(bytes));

    // The way links really arrive: accepted as a line first.
    if (const auto link = SingleInstance::acceptLine(bytes)) {
        Fuzz::check(link->toUtf8() == bytes, "an accepted line is not the bytes received");
        Fuzz::check(!link->contains(QLatin1Char('\n')) && bytes.size() <= SingleInstance::maxLine,
                    "an accepted line is not one bounded line");
        const QUrl url(*link, QUrl::StrictMode);
        Fuzz::check(url.isValid() && !url.scheme().isEmpty() && !url.isLocalFile(),
                    "an accepted line is no URL with a scheme, or a file");
        checkTarget(*link);
    }
    return 0;
}
