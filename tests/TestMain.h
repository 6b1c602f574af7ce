#pragma once

// The tests of a folder are one program: compiled together, they parse the Qt
// headers and instantiate Qt Test's templates a few times instead of once per
// test. Each test class registers its entry under its own name, and CTest runs
// each class alone, in a process of its own: "program TestFoo [Qt Test options]".
//
// VF_TEST_MAIN, VF_TEST_GUILESS_MAIN and VF_TEST_APPLESS_MAIN stand where
// QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN would: a QApplication,
// a QCoreApplication, or none.

#include <QTest>

namespace TestMain {

using Entry = int (*)(int argc, char** argv);

// Called at start-up by the macros below; true, so that it can set a constant.
bool add(const char* testClass, Entry entry);

// Runs the test class that argv[1] names with the rest of the arguments.
int run(int argc, char** argv);

} // namespace TestMain

#define VF_TEST_ENTRY(TestObject, ...)                                                                            \
    static int vfTestEntry##TestObject(int argc, char** argv)                                                     \
    {                                                                                                             \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                        \
        __VA_ARGS__                                                                                               \
        TestObject tc;                                                                                            \
        return QTest::qExec(&tc, argc, argv);                                                                     \
    }                                                                                                             \
    [[maybe_unused]] static const bool vfTestAdded##TestObject = TestMain::add(#TestObject, vfTestEntry##TestObject);

#define VF_TEST_MAIN(TestObject) VF_TEST_ENTRY(TestObject, QTEST_MAIN_SETUP())
#define VF_TEST_GUILESS_MAIN(TestObject) VF_TEST_ENTRY(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define VF_TEST_APPLESS_MAIN(TestObject) VF_TEST_ENTRY(TestObject)
