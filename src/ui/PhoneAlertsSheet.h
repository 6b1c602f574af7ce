#pragma once

#include "web/Site.h"

#include <QDialog>

#include <optional>

class LinkButton;
class Mono;
class MonoButton;
class Pill;
class QHBoxLayout;
class QrCodeView;

// Where phone alerts are turned on and off, a phone is paired by its QR code
// and the link is tried with a test line. Starts from the token file each time
// it is made and then follows only its own buttons. Closed by "Done" or the
// Return key; work it started runs to its end after it closes.
class PhoneAlertsSheet : public QDialog {
    Q_OBJECT

public:
    struct Setup {
        QString appSupport; // holds "Varn Fenn/notify.json"
        Site site;
    };

    static constexpr int sheetWidth = 560;
    static constexpr int padding = 28;
    static constexpr int spacing = 16;

    explicit PhoneAlertsSheet(Setup setup, QWidget* parent = nullptr);

    const std::optional<QString>& token() const { return m_token; }
    const std::optional<QString>& test() const { return m_test; }
    bool on() const { return m_token.has_value(); }

    // The line after a test send that reached n phones.
    static QString sentLine(int n);

    Pill& turnOnButton() const { return *m_turnOn; }
    Pill& sendButton() const { return *m_send; }
    LinkButton& turnOffButton() const { return *m_turnOff; }
    MonoButton& doneButton() const { return *m_done; }
    const Mono& status() const { return *m_status; }
    // The pairing code shown, when there is one.
    const QrCodeView* code() const { return m_code; }

public Q_SLOTS:
    void turnOn();
    void sendTest();
    void turnOff();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setTest(std::optional<QString> test);
    void setToken(std::optional<QString> token);
    // Shows the layout of the state and fits the height to it.
    void refresh();
    void fitHeight();

    Setup m_setup;
    std::optional<QString> m_token;
    std::optional<QString> m_test;
    std::optional<QString> m_codeToken; // the token the code was made for

    QWidget* m_offArea;
    Pill* m_turnOn;
    QWidget* m_onArea;
    QHBoxLayout* m_pairRow;
    QrCodeView* m_code = nullptr;
    Pill* m_send;
    Mono* m_status;
    LinkButton* m_turnOff;
    MonoButton* m_done;
};
