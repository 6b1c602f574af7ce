#pragma once

#include "app/CheckOutput.h"

#include <QJsonObject>

#include <functional>

// The check run as one JSON document, written when the run is over. The
// exit status is the same as with lines.
class CheckJson : public CheckOutput {
public:
    using Write = std::function<void(const QByteArray& document)>;
    struct Setup {
        Write write;
        // Where the log file is, for a failed install; empty when there is none.
        std::function<QString()> logFile;
    };

    explicit CheckJson(Setup setup);

    void problem(const QString& text) override;
    void report(const CheckReport& report) override;
    void install(const InstallReport& install) override;
    void finish() override;

private:
    Setup m_setup;
    QJsonObject m_root;
};
