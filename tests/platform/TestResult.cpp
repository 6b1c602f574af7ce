/*
 * Checks that a result carries either a value or an error and hands both on intact. Two small
 * functions produce the results: one gives a move-only pointer or a platform error, the other a
 * number or one of two error kinds chosen by its argument. The tests then move the value out, read
 * the errors back by kind, and convert a result into one that has no value and a wider error type.
 */
#include "platform/Result.h"

#include "TestMain.h"

#include <QTest>

#include <memory>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

struct Refusal {
    QString sentence;
};
// An error of several kinds, as an install's steps have.
using Why = std::variant<Refusal, PlatformError>;

Result<std::unique_ptr<int>> made(bool works)
{
    if (!works)
        return PlatformError{u"No space left on device"_s};
    return std::make_unique<int>(42);
}

Result<int, Why> step(int kind)
{
    if (kind == 1)
        return Refusal{u"The download is damaged."_s};
    if (kind == 2)
        return PlatformError{u"Permission denied"_s};
    return 7;
}

} // namespace

class TestResult : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void movesItsValueOut();
    void takesEachKindOfError_data();
    void takesEachKindOfError();
    void voidKeepsAnotherStepsError();
};

void TestResult::movesItsValueOut()
{
    Result<std::unique_ptr<int>> result = made(true);
    QVERIFY(result.ok());
    // A unique_ptr can't be copied, so this compiles only if dereferencing an rvalue result yields
    // something movable. The result still exists afterwards, holding a null pointer.
    const std::unique_ptr<int> taken = *std::move(result);
    QCOMPARE(*taken, 42);
    QVERIFY(!result.value()); // moved out, not copied

    const Result<std::unique_ptr<int>> failed = made(false);
    QVERIFY(!failed);
    QCOMPARE(failed.error().description, u"No space left on device"_s);
}

void TestResult::takesEachKindOfError_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("words");
    // The empty words are not compared: this row returns once the value has matched.
    QTest::newRow("value") << 0 << QString();
    QTest::newRow("the program's sentence") << 1 << u"The download is damaged."_s;
    QTest::newRow("the platform's words") << 2 << u"Permission denied"_s;
}

void TestResult::takesEachKindOfError()
{
    QFETCH(int, kind);
    QFETCH(QString, words);
    const Result<int, Why> result = step(kind);
    QCOMPARE(result.ok(), kind == 0);
    if (result) {
        QCOMPARE(*result, 7);
        return;
    }
    // Kinds count from 1 and variant alternatives from 0, so kind 2, the platform error, must sit
    // at index 1.
    QCOMPARE(int(result.error().index()), kind - 1);
    const QString said = std::visit(
        [](const auto& why) {
            // The choice is made at compile time because Refusal has no description member.
            if constexpr (std::is_same_v<std::decay_t<decltype(why)>, Refusal>)
                return why.sentence;
            else
                return why.description;
        },
        result.error());
    QCOMPARE(said, words);
}

void TestResult::voidKeepsAnotherStepsError()
{
    // The pointer is dropped and only success is carried over.
    const Result<void, Why> fine = made(true);
    QVERIFY(fine.ok());
    const Result<void, Why> failed = made(false);
    QVERIFY(!failed);
    QVERIFY(std::holds_alternative<PlatformError>(failed.error()));
    QCOMPARE(std::get<PlatformError>(failed.error()).description, u"No space left on device"_s);
}

VF_TEST_GUILESS_MAIN(TestResult)
#include "TestResult.moc"
