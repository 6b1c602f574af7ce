#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>

class QWidget;

// The application's modal questions, through one seam: shown as an alert
// that blocks the whole application until answered, or answered at once by
// an answerer that tests (and development builds) put in its place.
class ModalAlert {
public:
    struct Question {
        QString text;        // the message, one sentence
        QString informative; // what it means, under it
        QStringList buttons; // the first is the default

        bool operator==(const Question&) const = default;
    };

    // Gives the index of the button to press for a question.
    using Answerer = std::function<int(const Question&)>;

    // The index of the button the user pressed; the alert does not block the
    // event loop while it waits.
    static QCoro::Task<int> ask(Question question, QWidget* parent = nullptr);

    // Answers every question from now on without showing it; empty: show them again.
    static void setAnswerer(Answerer answerer);

private:
    static Answerer& answerer();
};
