#pragma once

#include "catalogue/Varn.h"

#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <functional>

class Fenn;
class Updater;

// The links the program is asked to open. An update link asks the user, in a
// modal alert, whether to install or update the app it names; a yes checks for
// updates, reloads the model and updates the app, in that order. One question
// at a time; links that arrive meanwhile wait their turn.
class UrlEvents : public QObject {
    Q_OBJECT

public:
    // What a yes does, step by step; the real steps come from the models.
    struct Actions {
        std::function<QCoro::Task<void>()> check;
        std::function<QCoro::Task<void>()> reload; // ends once the model holds what it read
        std::function<QCoro::Task<void>(const Varn&)> update;

        static Actions of(Fenn& fenn, Updater& updater);
    };

    UrlEvents(QList<Varn> catalogue, QString siteHost, Actions actions, QObject* parent = nullptr);

    void open(const QString& link);
    bool busy() const { return m_busy; }

Q_SIGNALS:
    // Every link received so far has been answered.
    void idle();

private:
    QCoro::Task<void> answerAll();

    QList<Varn> m_catalogue;
    QString m_siteHost;
    Actions m_actions;
    QStringList m_waiting;
    bool m_busy = false;
};
