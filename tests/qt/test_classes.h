// The widget test classes by name, each listed from its own file, for main()
// to run one or all.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>

namespace pendlik::test {

using Factory = std::function<std::unique_ptr<QObject>()>;

inline std::map<const char*, Factory>& testClasses() {
    static std::map<const char*, Factory> classes;
    return classes;
}

// A static one of these lists its class under a name.
template <class T>
struct Listed {
    explicit Listed(const char* name) {
        testClasses()[name] = [] { return std::make_unique<T>(); };
    }
};

}  // namespace pendlik::test
