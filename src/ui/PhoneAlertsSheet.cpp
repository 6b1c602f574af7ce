/*
 * Runs a modal sheet with two faces, chosen by whether a token exists: one pill to turn alerts on,
 * or pairing steps, a test and the way out. Clicks change m_token or m_test, mostly through
 * setToken() and setTest(), and both of these end in refresh(), which derives visibility, status
 * text, code and height from the two values. Sending and disabling are coroutines that may outlast
 * the sheet, so they report back through a callback that runs only if it still exists.
 */
#include "ui/PhoneAlertsSheet.h"

#include "alerts/PhoneAlerts.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/LinkButton.h"
#include "ui/Mono.h"
#include "ui/MonoButton.h"
#include "ui/Pill.h"
#include "ui/QrCodeView.h"
#include "ui/ShrinkingTitle.h"
#include "ui/TextBlock.h"
#include "ui/Theme.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <QCoroTask>

namespace {

const QString explanation = QStringLiteral(
    "A line on your phone when a long job is done: Kestrum's clips, Lunavo's render and transcript. "
    "The laptop works, you don't wait by it.");

const QString steps[] = {
    QStringLiteral("1. Scan the code with your phone's camera."),
    QStringLiteral("2. iPhone: Share \u203A Add to Home Screen, then open Orvane from the home screen."),
    QStringLiteral("3. Tap Turn on alerts. A test arrives right away."),
};

TextBlock* wrapping(const QString& text, double size, const QColor& color, QWidget* parent)
{
    auto* block = new TextBlock(Fonts::text(size), color, TextBlock::unlimited, parent);
    block->setText(text);
    return block;
}

// Each runs to its end whether or not the sheet is still there; the sheet
// hears the outcome only while it exists.
QCoro::Task<void> sendFrom(QPointer<PhoneAlertsSheet> sheet, PhoneAlertsSheet::Setup setup,
                           std::function<void(PhoneAlertsSheet&, int)> done)
{
    // The sheet may be deleted during this wait, so the coroutine works on its own copy of the
    // setup and checks the QPointer before touching the sheet. The caller drops the returned task;
    // in QCoro that detaches the coroutine and does not cancel it.
    const int n = co_await PhoneAlerts::send(setup.appSupport, setup.site, QStringLiteral("Varn Fenn"),
                                             QStringLiteral("Phone alerts work."));
    if (sheet)
        done(*sheet, n);
}

QCoro::Task<void> disableFrom(QPointer<PhoneAlertsSheet> sheet, PhoneAlertsSheet::Setup setup,
                              std::function<void(PhoneAlertsSheet&)> done)
{
    co_await PhoneAlerts::disable(setup.appSupport, setup.site);
    if (sheet)
        done(*sheet);
}

} // namespace

PhoneAlertsSheet::PhoneAlertsSheet(Setup setup, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_setup(std::move(setup))
    , m_token(PhoneAlerts::token(m_setup.appSupport))
{
    setWindowTitle(QStringLiteral("Phone alerts"));
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("phoneAlertsSheet"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    column->addWidget(new ShrinkingTitle(QStringLiteral("PHONE ALERTS"), 26, 0, Theme::text1(), 1.0, this));
    column->addWidget(wrapping(explanation, 13, Theme::text2(), this));

    // Off: one pill.
    m_offArea = new QWidget(this);
    auto* offRow = new QHBoxLayout(m_offArea);
    offRow->setContentsMargins(0, 0, 0, 0);
    m_turnOn = new Pill(QStringLiteral("Turn on phone alerts"), Theme::lime(), Theme::ink(), false, m_offArea);
    connect(m_turnOn, &QAbstractButton::clicked, this, &PhoneAlertsSheet::turnOn);
    offRow->addWidget(m_turnOn);
    offRow->addStretch(1);
    column->addWidget(m_offArea);

    // On: the code beside the steps and the test, then the way out.
    m_onArea = new QWidget(this);
    auto* onColumn = new QVBoxLayout(m_onArea);
    onColumn->setContentsMargins(0, 0, 0, 0);
    onColumn->setSpacing(spacing);
    // Starts with the steps alone; refresh() inserts the code to their left once there is a token,
    // which is why the row is a member.
    m_pairRow = new QHBoxLayout;
    m_pairRow->setSpacing(18);
    auto* stepColumn = new QVBoxLayout;
    stepColumn->setSpacing(8);
    for (const QString& step : steps)
        stepColumn->addWidget(wrapping(step, 12, Theme::text1(), m_onArea));
    auto* testRow = new QHBoxLayout;
    testRow->setContentsMargins(0, 4, 0, 0);
    testRow->setSpacing(10);
    m_send = new Pill(QStringLiteral("Send a test"), Theme::lime(), Theme::ink(), false, m_onArea);
    connect(m_send, &QAbstractButton::clicked, this, &PhoneAlertsSheet::sendTest);
    testRow->addWidget(m_send, 0, Qt::AlignVCenter);
    m_status = new Mono(QString(), Mono::defaultSize, Theme::text2(), m_onArea);
    // "Sending…" and the outcome are read out as they come.
    Accessibility::setRole(m_status, QAccessible::StatusBar);
    testRow->addWidget(m_status, 1, Qt::AlignVCenter);
    stepColumn->addLayout(testRow);
    stepColumn->addStretch(1);
    m_pairRow->addLayout(stepColumn, 1);
    onColumn->addLayout(m_pairRow);
    m_turnOff = new LinkButton(QStringLiteral("Turn alerts off"), QFontDatabase::systemFont(QFontDatabase::GeneralFont),
                               Theme::text2(), m_onArea);
    connect(m_turnOff, &QAbstractButton::clicked, this, &PhoneAlertsSheet::turnOff);
    onColumn->addWidget(m_turnOff, 0, Qt::AlignLeft);
    // Both areas stay in the column for good; the hidden one takes no room in the layout.
    column->addWidget(m_onArea);

    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    m_done = new MonoButton(QStringLiteral("Done"), Theme::text1(), 0, this);
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    doneRow->addWidget(m_done);
    column->addLayout(doneRow);

    // Return is the default button's, even while another control has the
    // focus (Space presses that one); Escape closes the sheet as a dialog does.
    auto* done = new QAction(this);
    done->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    done->setShortcutContext(Qt::WindowShortcut);
    connect(done, &QAction::triggered, m_done, &QAbstractButton::click);
    // An action's shortcut works only once the action belongs to a widget.
    addAction(done);

    refresh();
}

QString PhoneAlertsSheet::sentLine(int n)
{
    // Zero and below count as no phone; 1 takes the singular, and 3 gives "Sent to 3 phones".
    if (n < 1)
        return QStringLiteral("No phone yet: scan the code first");
    if (n == 1)
        return QStringLiteral("Sent to 1 phone");
    return QStringLiteral("Sent to ") + QString::number(n) + QStringLiteral(" phones");
}

void PhoneAlertsSheet::turnOn()
{
    setToken(PhoneAlerts::enable(m_setup.appSupport));
}

void PhoneAlertsSheet::sendTest()
{
    // Set before the coroutine starts: it runs at once up to its first suspension, so even an
    // immediate outcome lands after this line and replaces it.
    setTest(QStringLiteral("Sending\u2026"));
    // Every tap sends on its own; whichever answer comes last sets the line.
    sendFrom(this, m_setup, [](PhoneAlertsSheet& sheet, int n) { sheet.setTest(sentLine(n)); });
}

void PhoneAlertsSheet::turnOff()
{
    // The token, and with it the on area, stays until disabling has finished; only then does the
    // callback switch the sheet over.
    setTest(QStringLiteral("Turning off\u2026"));
    disableFrom(this, m_setup, [](PhoneAlertsSheet& sheet) {
        // Cleared directly and not through setTest(), because setToken() refreshes anyway and one
        // pass is enough.
        sheet.m_test = std::nullopt;
        sheet.setToken(std::nullopt);
    });
}

void PhoneAlertsSheet::setTest(std::optional<QString> test)
{
    m_test = std::move(test);
    refresh();
}

void PhoneAlertsSheet::setToken(std::optional<QString> token)
{
    m_token = std::move(token);
    refresh();
}

void PhoneAlertsSheet::refresh()
{
    m_offArea->setVisible(!m_token);
    m_onArea->setVisible(m_token.has_value());
    m_status->setText(m_test.value_or(QString()));
    m_status->setVisible(m_test.has_value());

    // m_codeToken remembers which token m_code was built for, so a refresh that only changes the
    // status line, such as "Sending…", keeps the present code and does not build it again.
    if (m_token != m_codeToken) {
        // Deleting a widget also takes it out of its layout; the pointer is cleared because no new
        // code may follow, for want of a token or of an image.
        delete m_code;
        m_code = nullptr;
        // Recorded before the image is made, so a token that yields none is not tried again on
        // every refresh.
        m_codeToken = m_token;
        if (m_token) {
            const QUrl address = PhoneAlerts::pairingAddress(m_setup.site, *m_token);
            // Without an image the steps stand alone.
            if (const auto image = PhoneAlerts::qr(address.toString(QUrl::FullyEncoded))) {
                m_code = new QrCodeView(*image, m_onArea);
                m_code->setAccessibleName(QStringLiteral("Pairing code"));
                m_code->setAccessibleDescription(
                    QStringLiteral("A QR code to scan with your phone's camera; it opens ")
                    + address.toString(QUrl::RemoveQuery));
                m_pairRow->insertWidget(0, m_code, 0, Qt::AlignTop);
                m_code->setVisible(m_onArea->isVisible());
            }
        }
    }

    fitHeight();
}

void PhoneAlertsSheet::fitHeight()
{
    // The width is fixed; the height follows the wrapped text. Asked again
    // once shown, when every child counts in the layout.
    layout()->activate();
    // The layout answers heightForWidth(), since wrapped text needs more lines in a narrower
    // sheet; activating it first makes it take in widgets just shown or hidden.
    setFixedSize(sheetWidth, heightForWidth(sheetWidth));
}

void PhoneAlertsSheet::showEvent(QShowEvent* event)
{
    // Comes before the base call, because QDialog places itself over its parent there and needs
    // the final size.
    fitHeight();
    QDialog::showEvent(event);
}

void PhoneAlertsSheet::keyPressEvent(QKeyEvent* event)
{
    // Catches the keys when they arrive as plain events rather than through the action's shortcut;
    // others, Escape included, keep QDialog's handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_done->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PhoneAlertsSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::bg0());
    // A hairline edge sets the sheet apart from the window of the same colour.
    painter.setPen(QPen(Theme::line(), 1));
    // A pen 1 wide is centred on its path; moved in by 0.5 it covers just the outermost pixel,
    // from 0 to 1, and none of it falls outside.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
