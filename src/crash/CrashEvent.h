#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One event in the error-tracking service's JSON form: what a crash or a
// captured message becomes before it is sent. Only the fields this client
// fills or must clear are typed; absent optional fields are left out of the JSON.
struct CrashEvent {
    struct Frame {
        std::optional<QString> function;
        std::optional<QString> package;  // path of the image the frame lies in
        std::optional<QString> filename; // source file
        std::optional<int> lineno;
        std::optional<quint64> instructionAddr;
        std::optional<quint64> imageAddr;
        bool operator==(const Frame&) const = default;
    };
    // Frames oldest first, the crashing frame last, as the service expects.
    struct Stacktrace {
        QList<Frame> frames;
        bool operator==(const Stacktrace&) const = default;
    };
    struct Thread {
        qint64 id = 0;
        std::optional<QString> name;
        bool crashed = false;
        bool current = false;
        std::optional<Stacktrace> stacktrace;
        bool operator==(const Thread&) const = default;
    };
    struct Exception {
        QString type;
        std::optional<QString> value;
        std::optional<QString> module;
        QString mechanism;               // "signalhandler", "terminate"
        std::optional<int> signal;       // for signal crashes
        std::optional<int> signalCode;
        std::optional<Stacktrace> stacktrace;
        bool operator==(const Exception&) const = default;
    };
    struct Message {
        QString formatted;
        std::optional<QString> message; // the template, when there is one
        QStringList params;
        bool operator==(const Message&) const = default;
    };
    struct Image {
        std::optional<QString> codeFile;
        quint64 imageAddr = 0;
        quint64 imageSize = 0;
        bool operator==(const Image&) const = default;
    };

    QString eventId; // 32 lowercase hex digits
    QDateTime timestamp;
    QString level = QStringLiteral("error");
    QString release;
    std::optional<QString> serverName;
    std::optional<QJsonObject> user;
    std::optional<QJsonObject> request;
    std::optional<QJsonObject> extra;
    std::optional<QJsonObject> tags;
    QJsonObject contexts;
    std::optional<Message> message;
    QList<Exception> exceptions;
    QList<Thread> threads;
    std::optional<QList<Image>> debugImages;

    bool operator==(const CrashEvent&) const = default;

    // A fresh event: new identifier, the time now.
    static CrashEvent make(const QString& level);
    QJsonObject toJson() const;
};
