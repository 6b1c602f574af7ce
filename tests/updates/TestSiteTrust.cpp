// Which roots a client of the maker's site trusts: the test CA alone for a
// site on loopback, the system's roots besides it anywhere else, and the
// system's (looked up on demand) when there is no extra CA.

#include "web/SiteTrust.h"

#include "TestMain.h"

#include <QFile>
#include <QSslCertificate>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSiteTrust : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Read once: a few hundred certificates, parsed per call.
    void initTestCase() { m_systemRoots = QSslConfiguration::systemCaCertificates().size(); }

    void rootsByHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("alone");

        QTest::newRow("127.0.0.1") << u"127.0.0.1"_s << true;
        QTest::newRow("another loopback address") << u"127.0.0.2"_s << true;
        QTest::newRow("::1") << u"::1"_s << true;
        QTest::newRow("localhost") << u"localhost"_s << true;
        QTest::newRow("LOCALHOST") << u"LOCALHOST"_s << true;
        QTest::newRow("a name") << u"updates.example.com"_s << false;
        QTest::newRow("a name that starts like loopback") << u"localhost.example.com"_s << false;
        QTest::newRow("an address off this machine") << u"192.0.2.1"_s << false;
    }

    void rootsByHost()
    {
        QFETCH(QString, host);
        QFETCH(bool, alone);
        if (m_systemRoots == 0)
            QSKIP("this machine has no system roots (package ca-certificates)");

        QFile file(QStringLiteral(VF_SOURCE_DIR "/tests/fixtures/tls/ca.pem"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray pem = file.readAll();
        const QSslCertificate ca = QSslCertificate::fromData(pem, QSsl::Pem).value(0);
        QVERIFY(!ca.isNull());

        SiteTrust::whenReady(pem, host).waitForFinished();
        const QList<QSslCertificate> trusted = SiteTrust::configuration(pem, host).caCertificates();
        QVERIFY(trusted.contains(ca));
        if (alone)
            QCOMPARE(trusted, QList{ca});
        else
            QCOMPARE(trusted.size(), m_systemRoots + 1);
    }

    void noExtraCaLeavesTheSystemsTrust()
    {
        QVERIFY(SiteTrust::configuration({}, u"127.0.0.1"_s) == QSslConfiguration::defaultConfiguration());
        QVERIFY(SiteTrust::whenReady({}, u"updates.example.com"_s).isFinished());
    }

private:
    qsizetype m_systemRoots = 0;
};

VF_TEST_GUILESS_MAIN(TestSiteTrust)
#include "TestSiteTrust.moc"
