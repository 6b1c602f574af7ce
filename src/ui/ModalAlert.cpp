/*
 * Asks one question and gives back a button index from a coroutine, so the event loop keeps
 * running meanwhile. An installed answerer cuts this short: ask() looks it up on each call and
 * then builds no message box.
 */
#include "ui/ModalAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <QCoroSignal>

ModalAlert::Answerer& ModalAlert::answerer()
{
    static Answerer installed;
    return installed;
}

void ModalAlert::setAnswerer(Answerer answerer)
{
    ModalAlert::answerer() = std::move(answerer);
}

QCoro::Task<int> ModalAlert::ask(Question question, QWidget* parent)
{
    if (const Answerer& answer = answerer())
        co_return answer(question);

    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(QApplication::applicationDisplayName());
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box->setText(question.text);
    box->setInformativeText(question.informative);
    QList<QAbstractButton*> buttons;
    for (const QString& title : std::as_const(question.buttons)) {
        // The first button is the default; any later one answers "no".
        auto* button = box->addButton(title, buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        buttons.append(button);
    }
    if (!buttons.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    box->raise();
    box->activateWindow();

    co_await qCoro(box.data(), &QMessageBox::finished);
    // The box may have been deleted while the coroutine was suspended, for instance along with its
    // parent; the QPointer is then null and -1 stands for no answer.
    if (!box)
        co_return -1;
    // Positions follow question.buttons: of two buttons, the default gives 0 and the other 1.
    const int answer = int(buttons.indexOf(box->clickedButton()));
    box->deleteLater();
    co_return answer;
}
