#pragma once

#include "fennkit/Release.h"
#include "updates/Outcome.h"
#include "updates/Timing.h"
#include "updates/ProgressSteps.h"
#include "web/WebClient.h"

#include <QFile>
#include <QString>

#include <QCoroTask>

#include <functional>

class QNetworkReply;

// The download of one release's archive to a file, on the maker's site only:
// up to four attempts, each resuming from the bytes already held where the
// site allows it. The body goes to the file as it arrives, never into memory.
class Download {
public:
    Download(WebClient web, QString host, Timing timing, std::function<void(double)> progress);

    // The file, holding the whole archive; or why not. With a validator, the
    // bytes already in the file came from the site's file it names: the first
    // attempt asks for the rest of that file only, and starts over when the
    // site's file changed.
    QCoro::Task<Outcome<QString>> to(Release release, QString destination, QByteArray resumeWith = {});
    // What identifies the site's file the bytes came from (its ETag, else its
    // Last-Modified); empty before an answer or when the site sent neither.
    const QByteArray& validator() const { return m_validator; }
    // Called when the site names the file it sends (its ETag, else
    // Last-Modified), so that a record of it can outlive this process.
    void onValidator(std::function<void(const QByteArray&)> named) { m_named = std::move(named); }

private:
    static constexpr int attempts = 4;

    // What one attempt came to.
    enum class Ending { Complete, Broken, Stopped };

    bool resume();
    Outcome<QUrl> address(const Release& release) const;
    QNetworkRequest request(const QUrl& url) const;
    QCoro::Task<Ending> attempt(const QNetworkRequest& request);
    void accept(QNetworkReply* reply);
    void write(QNetworkReply* reply);
    Outcome<void> restart();

    WebClient m_web;
    QString m_host;
    Timing m_timing;
    ProgressSteps m_progress;

    qint64 m_limit = 0;    // the release's size: a byte beyond it is no archive of the list
    QFile m_file;
    QByteArray m_validator; // the first answer's ETag, else Last-Modified: resumes only the same file
    std::function<void(const QByteArray&)> m_named;
    // Of the attempt under way.
    bool m_accepted = false; // the answer's body belongs in the file
    std::optional<Stop> m_stop;
};
