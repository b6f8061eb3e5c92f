// The remembered settings: cell size and window position, by section and key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/game.h"  // the cell size kept here is the game's scale
#include "core/text.h"

namespace pendlik {

// At most this many characters of an entry are read, as the Windows profile
// functions read them; every store reads its entries so.
constexpr std::size_t kLongestEntry = 2047;

// Where settings are kept. write throws Error when the store refuses it.
class SettingsStore {
public:
    // One entry of a section, for writeTexts.
    struct Entry {
        TextView key;
        Text value;
    };

    virtual ~SettingsStore() = default;
    // An entry's first kLongestEntry characters; the empty text for an absent
    // entry.
    Text readText(TextView section, TextView key);
    virtual void writeText(TextView section, TextView key, TextView value) = 0;
    // Several entries of one section in one write: a store that replaces its
    // file whole writes them all or none, so that a kill cannot keep half of
    // them. Here, one write each.
    virtual void writeTexts(TextView section, const std::vector<Entry>& entries);

    // An entry as integer text ("0x10" is hexadecimal), or fallback when it is
    // absent or not a number.
    std::int32_t readInt(TextView section, TextView key, std::int32_t fallback);
    // The decimal text of value, written at once.
    void writeInt(TextView section, TextView key, std::int32_t value);
    // Integer entries of one section as decimal text, through writeTexts.
    void writeInts(TextView section,
                   std::initializer_list<std::pair<TextView, std::int32_t>> entries);
    // Entries that a later write is to store (the window's place, written at
    // the close, is known once a drag ends). A store whose last write can be
    // dropped when the program is ended from outside (a browser closed whole
    // as the page writes) keeps them at once where its next start finds them;
    // the others need nothing of it. Never throws.
    virtual void foresee(TextView section, const std::vector<Entry>& entries) {
        (void)section;
        (void)entries;
    }

protected:
    // The entry's text as stored, or at least its first kLongestEntry
    // characters; the empty text for an absent entry.
    virtual Text readStored(TextView section, TextView key) = 0;
};

// What a store throws when the settings file at `path` cannot be written.
Error settingsWriteFailed(TextView path);

// The settings dialog's cell-size field. It takes digits, signs, the decimal
// separator and control characters; anything else is refused with a beep.
bool scaleFieldAccepts(char16_t c, char16_t decimalSeparator);
// Its value: a text that is not an integer counts as 0; kept within 0 … 48.
std::int32_t scaleFieldValue(TextView text);
// Its arrows and Up/Down: one step from the value shown, within 0 … 48.
std::int32_t stepScaleField(TextView text, int delta);

constexpr char16_t kSettingsFile[] = u"Pendlik.dat";
constexpr char16_t kScaleSection[] = u"nastav";
constexpr char16_t kScaleKey[] = u"lupa";
constexpr char16_t kPlaceSection[] = u"anastav";
constexpr char16_t kLeftKey[] = u"left";
constexpr char16_t kTopKey[] = u"top";

}  // namespace pendlik
