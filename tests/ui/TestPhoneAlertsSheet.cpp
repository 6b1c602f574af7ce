// The phone-alerts sheet in every state, against the local site's alerts
// service: off and on from the token file, the test line, turning off, and
// the Return key.

#include "FontsForTests.h"

#include "ReservedPort.h"
#include "SiteClient.h"
#include "SiteProcess.h"
#include "alerts/PhoneAlerts.h"
#include "ui/LinkButton.h"
#include "ui/Mono.h"
#include "ui/MonoButton.h"
#include "ui/Pill.h"
#include "ui/PhoneAlertsSheet.h"
#include "ui/QrCodeView.h"
#include "ui/TextBlock.h"

#include "TestFiles.h"
#include "TestMain.h"
#include "TokenFile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using TestFiles::write;

using TokenFile::token;
using TokenFile::tokenText;

} // namespace

// One site process serves the whole run, while init() resets the alerts service and makes a new
// home folder before every row. A test that needs alerts on writes the token file before it builds
// its sheet. Answers from the site arrive through the event loop, so checks straight after a click
// see the state before the answer, and the QTRY macros wait for the state after it.
class TestPhoneAlertsSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerFontsForTests();
        QVERIFY(m_root.isValid());
        m_site = std::make_unique<SiteProcess>(m_root.path());
        // The site's output becomes the failure message. When initTestCase() fails, Qt Test
        // doesn't run the tests that need the site.
        QVERIFY2(m_site->start(), m_site->output().constData());
    }

    void init()
    {
        QCOMPARE(m_client.post(m_site->url(u"/_admin/alerts/reset"_s), "{}").status, 200);
        // Replacing the old folder deletes it, together with any token file the previous row left.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
    }

    void startsFromTheTokenFile_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: none
        QTest::addColumn<bool>("on");
        QTest::newRow("no file") << QByteArray() << false;
        // A token that is too short and a file that can't be parsed both count as off, and the
        // sheet shows no status text about them.
        QTest::newRow("three characters") << tokenText(u"abc"_s) << false;
        QTest::newRow("not JSON") << QByteArray("token") << false;
        QTest::newRow("32 lower-case") << tokenText(token) << true;
        QTest::newRow("32 upper-case") << tokenText(token.toUpper()) << true;
    }

    void startsFromTheTokenFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, on);
        if (!file.isEmpty())
            write(tokenFile(), file);
        // Built after the file is written, so that the checks see the state the sheet starts in.
        PhoneAlertsSheet sheet(setup());
        // isVisible() is false for every child of a hidden window, so the sheet has to be shown
        // before its buttons are checked.
        sheet.show();
        QCOMPARE(sheet.on(), on);
        QCOMPARE(sheet.turnOnButton().isVisible(), !on);
        QCOMPARE(sheet.sendButton().isVisible(), on);
        QCOMPARE(sheet.turnOffButton().isVisible(), on);
        QVERIFY(sheet.doneButton().isVisible());
        QCOMPARE(sheet.code() != nullptr, on);
        QVERIFY(!sheet.test());
        QVERIFY(!sheet.status().isVisible());
        // Without a token there is no code view, and both are dereferenced below.
        if (on) {
            // The code of this token's pairing page.
            const QUrl page = PhoneAlerts::pairingAddress(alertsSite(), *sheet.token());
            QCOMPARE(sheet.code()->code(), *PhoneAlerts::qr(page.toString(QUrl::FullyEncoded)));
        }
    }

    void turningOnShowsTheCodeAtOnce()
    {
        PhoneAlertsSheet sheet(setup());
        sheet.show();
        const int offHeight = sheet.height();
        // click() runs the connected slots before it returns. As no event loop runs before the
        // checks, turning on can't depend on an answer from the site.
        sheet.turnOnButton().click();
        QVERIFY(sheet.on());
        // Read back from the home folder, to show that the token was stored and is the one the
        // sheet uses.
        QCOMPARE(PhoneAlerts::token(m_home->path()), sheet.token());
        QVERIFY(sheet.code());
        QVERIFY(sheet.code()->isVisible());
        QCOMPARE(sheet.code()->size(), QSize(166, 166));
        QVERIFY(sheet.height() > offHeight);
        QCOMPARE(sheet.width(), 560);
    }

    void sendTest_data()
    {
        QTest::addColumn<int>("phones"); // -1: the site can't be reached
        QTest::addColumn<QString>("line");
        QTest::newRow("no phone") << 0 << u"No phone yet: scan the code first"_s;
        QTest::newRow("one phone") << 1 << u"Sent to 1 phone"_s;
        QTest::newRow("two phones") << 2 << u"Sent to 2 phones"_s;
        QTest::newRow("three phones") << 3 << u"Sent to 3 phones"_s;
        // A site that can't be reached gives the same line as a site that knows no phone.
        QTest::newRow("no connection") << -1 << u"No phone yet: scan the code first"_s;
    }

    void sendTest()
    {
        QFETCH(int, phones);
        QFETCH(QString, line);
        write(tokenFile(), tokenText(token));
        // The rows for 0 and -1 add no pairing and rely on the reset in init().
        if (phones > 0)
            QCOMPARE(m_client.post(m_site->url(u"/_admin/pairings"_s),
                                   QJsonDocument(QJsonObject{{u"token"_s, token}, {u"phones"_s, phones}}).toJson())
                         .status,
                     200);
        PhoneAlertsSheet::Setup s = setup();
        // Declared outside the if, so that the port stays reserved until the test ends and no
        // other program can answer on it while the request is under way.
        const ReservedPort nobody; // refuses every connection, and stays ours
        if (phones < 0)
            s.site.baseURL.setPort(nobody.port());
        PhoneAlertsSheet sheet(s);
        sheet.show();
        sheet.sendButton().click();
        // The answer can't have been handled yet, because no event has been processed since the
        // click. This makes the short-lived step text certain to be seen.
        QCOMPARE(sheet.test(), std::optional(u"Sending\u2026"_s));
        QCOMPARE(sheet.status().text(), u"Sending\u2026"_s);
        QVERIFY(sheet.status().isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(sheet.status().text(), line, 10000);
        QCOMPARE(sheet.test(), std::optional(line));
        // Sending leaves alerts on, even when no phone was reached.
        QVERIFY(sheet.on());
    }

    void sentLines_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("line");
        // Negative counts are treated like zero, and 1 is the only count with the singular.
        QTest::newRow("-1") << -1 << u"No phone yet: scan the code first"_s;
        QTest::newRow("0") << 0 << u"No phone yet: scan the code first"_s;
        QTest::newRow("1") << 1 << u"Sent to 1 phone"_s;
        QTest::newRow("2") << 2 << u"Sent to 2 phones"_s;
        QTest::newRow("12") << 12 << u"Sent to 12 phones"_s;
    }

    void sentLines()
    {
        QFETCH(int, n);
        QFETCH(QString, line);
        QCOMPARE(PhoneAlertsSheet::sentLine(n), line);
    }

    void turningOffAndOnAgainGivesANewCode()
    {
        PhoneAlertsSheet sheet(setup());
        sheet.show();
        sheet.turnOnButton().click();
        // The token and the image are copied, because turning off removes the token and the code
        // view they come from.
        const QString first = *sheet.token();
        const QImage firstCode = sheet.code()->code();

        sheet.turnOffButton().click();
        // Until the site has answered, the "on" layout with the step text.
        QVERIFY(sheet.on());
        QCOMPARE(sheet.status().text(), u"Turning off\u2026"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.on(), 10000);
        QVERIFY(!sheet.test());
        // Checked without waiting: by the time the sheet reports off, the file must already be
        // gone.
        QVERIFY(!QFile::exists(tokenFile()));
        QVERIFY(sheet.turnOnButton().isVisible());
        QVERIFY(!sheet.code());

        sheet.turnOnButton().click();
        // Turning on again makes a new token and doesn't bring back the old one, so the code
        // changes with it.
        QVERIFY(*sheet.token() != first);
        QVERIFY(sheet.code()->code() != firstCode);
    }

    void turningOffFinishesAfterTheSheetCloses()
    {
        write(tokenFile(), tokenText(token));
        auto sheet = std::make_unique<PhoneAlertsSheet>(setup());
        sheet->show();
        sheet->turnOffButton().click();
        // The sheet is destroyed before the event loop can deliver the site's answer. The rest of
        // the work, up to deleting the file, must therefore not depend on the sheet being alive.
        sheet.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(tokenFile()), 10000);
    }

    void returnCloses_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("key");
        QTest::newRow("off, Return") << false << int(Qt::Key_Return);
        QTest::newRow("on, Return") << true << int(Qt::Key_Return);
        // Qt gives the keypad's Enter a key code of its own, so it needs its own row.
        QTest::newRow("on, Enter") << true << int(Qt::Key_Enter);
    }

    void returnCloses()
    {
        QFETCH(bool, on);
        QFETCH(int, key);
        if (on)
            write(tokenFile(), tokenText(token));
        PhoneAlertsSheet sheet(setup());
        // Connected before the key press, as a spy records only what is emitted after it was made.
        // The count must be exactly 1, so one key press may not finish the dialog twice.
        QSignalSpy finished(&sheet, &QDialog::finished);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTest::keyClick(&sheet, Qt::Key(key));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!sheet.isVisible());
    }

    void textWrapsAndTheSheetGrows()
    {
        write(tokenFile(), tokenText(token));
        PhoneAlertsSheet sheet(setup());
        sheet.show();
        QCOMPARE(sheet.width(), 560);
        QCOMPARE(sheet.height(), sheet.heightForWidth(560));
        // Every wrapping text shows all of its words, on more than one line where it needs them.
        int wrapped = 0;
        for (const TextBlock* block : sheet.findChildren<TextBlock*>()) {
            const QStringList lines = block->shownLines(block->width());
            // Joining with spaces and simplifying evens out the line breaks, so a dropped or
            // shortened word is what makes the two differ.
            QCOMPARE(lines.join(u' ').simplified(), block->text().simplified());
            QVERIFY(block->height() >= block->heightForWidth(block->width()));
            // Inside the sheet's padding.
            const QRect frame(block->mapTo(&sheet, QPoint()), block->size());
            QVERIFY(frame.left() >= PhoneAlertsSheet::padding);
            // QRect::right() is the last pixel inside the rectangle, one less than left + width.
            // The comparison is therefore strict: that pixel must lie before the one where the
            // padding begins.
            QVERIFY(frame.right() < PhoneAlertsSheet::sheetWidth - PhoneAlertsSheet::padding);
            if (lines.size() > 1)
                ++wrapped;
        }
        QVERIFY(wrapped >= 3); // the explanation and the second and third steps
    }

private:
    QString tokenFile() const { return PhoneAlerts::file(m_home->path()); }
    Site alertsSite() const
    {
        return {.baseURL = m_site->base(), .host = u"localhost"_s, .keys = {}, .extraCA = SiteProcess::tlsPem(u"ca.pem"_s)};
    }
    PhoneAlertsSheet::Setup setup() const { return {m_home->path(), alertsSite()}; }

    // Declared before m_site on purpose of order: members are destroyed in reverse, so the site
    // process object goes before the folder it runs in.
    QTemporaryDir m_root;
    std::unique_ptr<SiteProcess> m_site;
    SiteClient m_client;
    std::unique_ptr<QTemporaryDir> m_home;
};

VF_TEST_MAIN(TestPhoneAlertsSheet)
#include "TestPhoneAlertsSheet.moc"
