#pragma once

#include "app/CheckOutput.h"

#include <functional>

// The check run's plain lines, each printed as soon as it is known.
class CheckLines : public CheckOutput {
public:
    using Print = std::function<void(const QString& line)>;

    explicit CheckLines(Print print) : m_print(std::move(print)) {}

    void problem(const QString& text) override;
    void report(const CheckReport& report) override;
    void install(const InstallReport& install) override;

private:
    void revert(const InstallReport& revert);

    Print m_print;
};
