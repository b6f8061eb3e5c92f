// Runs one of the widget test classes, named by the first argument, or all.
#include <QApplication>
#include <QTest>
#include <cstring>
#include <map>
#include <memory>

#include "test_classes.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    int failed = 0;
    bool ran = false;
    for (const auto& [name, make] : pendlik::test::testClasses()) {
        if (only && std::strcmp(only, name) != 0) continue;
        ran = true;
        std::unique_ptr<QObject> test = make();
        // The class name is not an argument of QTest.
        failed += QTest::qExec(test.get(), only ? argc - 1 : argc, only ? argv + 1 : argv);
    }
    return ran ? failed : 1;
}
