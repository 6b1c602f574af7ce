#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class LinkButton;
class ProgressLine;
class Spinner;
class TextBlock;

// An install in progress, or failed, in place of a card's buttons: the
// download's progress bar (or a spinner between steps), the step text (red
// when it failed, at most three lines), and "Try again" after a failure.
class JobView : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 34;
    static constexpr double statusSize = 11;

    explicit JobView(const QColor& accent, QWidget* parent = nullptr);

    void setJob(const std::optional<double>& fraction, const QString& status, bool failed);

    const ProgressLine& progress() const { return *m_progress; }
    const Spinner& spinner() const { return *m_spinner; }
    const TextBlock& status() const { return *m_status; }
    LinkButton& tryAgain() const { return *m_tryAgain; }

Q_SIGNALS:
    void tryAgainClicked();

private:
    ProgressLine* m_progress;
    Spinner* m_spinner;
    TextBlock* m_status;
    LinkButton* m_tryAgain;
};
