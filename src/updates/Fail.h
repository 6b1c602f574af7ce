#pragma once

#include <QString>

// The updater's own error: one sentence for the user. The named constructors
// are every sentence the updater says on its own.
struct Fail {
    QString text;
    QString reason = {}; // the platform's own words behind the sentence, for the log; may be empty

    bool operator==(const Fail&) const = default;

    // The update check.
    static Fail unreachable(const QString& host); // no answer: the transport failed
    static Fail notHandedOver(const QString& host);
    static Fail badlySigned(const QString& host);
    static Fail older(const QString& host);

    // An install.
    static Fail wrongApp(const QString& name);
    static Fail badAddress();
    static Fail downloadFailed(int status);
    static Fail mismatch();
    static Fail notTheBuild();
    static Fail tool(const QString& toolName);
    static Fail stayedOpen(const QString& name);
    static Fail alreadyInstalling(const QString& name); // by another process
    static Fail noSpace(const QString& name, const QString& details);
    static QString couldNotUpdate(const QString& name, const QString& description);

    // Going back to an earlier copy from the Trash.
    static Fail notInstalled(const QString& name);
    static Fail noEarlierCopy(const QString& name);
    static Fail earlierUnsealed(const QString& name, const QString& version);
    static Fail earlierChanged(const QString& name);
    static QString couldNotGoBack(const QString& name, const QString& description);

    // The same sentence, with what the platform said behind it.
    Fail because(const QString& platformReason) const { return {text, platformReason}; }
};
