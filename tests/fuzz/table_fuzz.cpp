// The table's rule: after any run of offers the rows stay sorted best first,
// ten of them, and an offer moves no other row out of order.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pendlik;
    Table table;
    for (std::size_t i = 0; i + 2 < size; i += 3) {
        // Small scores, so that ties are common.
        const std::int32_t score = static_cast<std::int8_t>(data[i]) % 40;
        const Text name(1, static_cast<char16_t>(u'A' + data[i + 1] % 26));
        std::vector<Row> before;
        for (int k = 1; k <= kRows; ++k) before.push_back(table.row(k));

        const bool qualifies = table.qualifies(score);
        if (qualifies != (parseInt(table.row(kRows).score).value_or(0) < score)) std::abort();
        if (!qualifies) continue;
        const int at = table.insert(name, score);
        if (at < 1 || at > kRows) std::abort();
        if (table.row(at).name != name || table.row(at).score != formatInt(score)) std::abort();
        // Rows above keep their places and are at least as good; rows below
        // are the old rows shifted down by one, the old tenth lost.
        for (int k = 1; k < at; ++k) {
            if (table.row(k).score != before[k - 1].score ||
                table.row(k).name != before[k - 1].name)
                std::abort();
            if (parseInt(table.row(k).score).value() < score) std::abort();
        }
        for (int k = at + 1; k <= kRows; ++k) {
            if (table.row(k).score != before[k - 2].score ||
                table.row(k).name != before[k - 2].name)
                std::abort();
            if (parseInt(table.row(k).score).value() >= score) std::abort();
        }
        if (data[i + 2] == 0xFF) {
            // Through the store and back, the table is the same.
            struct Memory : ScoreStore {
                std::vector<std::pair<Text, Text>> values;
                Text read(TextView n) override {
                    for (auto& [k, v] : values)
                        if (k == n) return v;
                    return Text();
                }
                void write(const std::vector<StoredValue>& batch) override {
                    for (const StoredValue& v : batch) values.emplace_back(v.name, v.value);
                }
            } store;
            saveTable(table, store);
            Table copy;
            loadTable(copy, store);
            for (int k = 1; k <= kRows; ++k) {
                if (copy.row(k).name != table.row(k).name ||
                    copy.row(k).score != table.row(k).score)
                    std::abort();
            }
        }
    }
    return 0;
}
