// The widget test classes, each registered by name from its own file.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>

namespace pendlik::test {

using Factory = std::function<std::unique_ptr<QObject>()>;

inline std::map<const char*, Factory>& registry() {
    static std::map<const char*, Factory> tests;
    return tests;
}

template <class T>
struct Register {
    explicit Register(const char* name) {
        registry()[name] = [] { return std::make_unique<T>(); };
    }
};

}  // namespace pendlik::test
