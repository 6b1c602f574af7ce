#pragma once

#include "platform/Platform.h"
#include "platform/Result.h"
#include "updates/OwnApp.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

// The offer, at a launch with a window, to move this program into an
// Applications folder: the only place it can update itself from. On a yes it
// copies itself there, puts the copy the user opened in the Trash and starts
// again from the new place.
class MoveOffer {
public:
    // Shows a modal question; gives the index of the button pressed.
    using Ask = std::function<QCoro::Task<int>(QString text, QString informative, QStringList buttons)>;

    struct Setup {
        Platform platform;
        OwnApp own;
        Ask ask;
        // Opens the bundle a second after this process quits, then quits.
        std::function<void(const QString& bundle)> relaunch;
    };

    explicit MoveOffer(Setup setup);

    // The whole offer, to its end. Nothing is asked when the program already
    // runs from an Applications folder, from a development build, or from no
    // bundle at all.
    QCoro::Task<void> run();

    // Whether the bundle lies in one of the Applications folders (at any depth)
    // or in a development build folder.
    bool isSettled(const QString& bundle) const;

private:
    QCoro::Task<bool> userAgrees() const;
    QCoro::Task<Result<void>> copyTo(QString destination) const;
    QCoro::Task<void> registerCopy(QString destination) const;
    QCoro::Task<void> tellFailure(PlatformError error) const;
    // Where the copy the user opened really lies. The system never runs it from
    // elsewhere on Linux; on macOS a translocated copy would be looked up here.
    static QString original(const QString& bundle);

    Setup m_setup;
};
