// The table as the core reads it, from the values a program stored.
#pragma once

#include "programs.h"

namespace chaos {

// ---------------------------------------------------------------------------------------------
// The table read by the core's rules

class ValuesStore : public pendlik::ScoreStore {
public:
    explicit ValuesStore(const std::map<std::string, std::string>& values) : values_(values) {}
    pendlik::Text read(pendlik::TextView name) override {
        // Names and values are UTF-8 in the map but pendlik text in the core, so both directions
        // convert here. An absent name reads as empty text.
        auto found = values_.find(pendlik::toUtf8(name));
        return found == values_.end() ? pendlik::Text() : pendlik::fromUtf8(found->second);
    }
    // Writes are dropped, so the stored map stays as it was.
    void write(const std::vector<pendlik::StoredValue>&) override {}

private:
    // Held by reference: the map must outlive the store, as it does within decode().
    const std::map<std::string, std::string>& values_;
};

struct Decoded {
    pendlik::Table table;
    std::optional<std::string> failure;
    // Text that does not start with a number, or overflows long long, counts as 0; trailing
    // characters are ignored, so "12x" gives 12.
    long long score(int k) const {
        try {
            return std::stoll(pendlik::toUtf8(table.row(k).score));
        } catch (const std::exception&) {
            return 0;
        }
    }
    // Rows count from 1, and with duplicate names the lowest row wins.
    std::optional<int> rowOf(const std::string& name) const {
        for (int k = 1; k <= pendlik::kRows; ++k)
            if (pendlik::toUtf8(table.row(k).name) == name) return k;
        return std::nullopt;
    }
};

inline Decoded decode(const Stores& stores) {
    Decoded d;
    ValuesStore store(stores.table);
    if (auto failure = pendlik::loadTable(d.table, store)) d.failure = pendlik::toUtf8(*failure);
    return d;
}

}  // namespace chaos
