// Where a file really is, and the name of the turn its writers take.
#pragma once

#include <string>
#include <string_view>

namespace pendlik {

// A path in the form the file functions take whatever its length: a long
// one (the profile functions stop at MAX_PATH) in its "\\?\" form.
std::wstring fileForm(const std::wstring& path);

// Where the file at the path really is, as a full path: a symbolic link is
// followed, so that the file it names is written and the link stays. With
// make set, a path that names nothing is first made as an empty file through
// itself, so that a link whose file does not exist yet names one and the
// file is made where the link points; a plain path made so is removed again.
// The path itself, made full, when it is no link or cannot be opened.
std::wstring resolvedFile(const std::wstring& path, bool make = false);

// The name of the turn (a named mutex) that the writers of the file at path
// take: prefix, then the file's full path as resolvedFile() finds it, case
// folded, as the file system compares names; a path too long for a mutex's
// name is replaced by a hash of it. Two names for one file give one turn,
// two files two turns.
std::wstring fileTurnName(std::wstring_view prefix, const std::wstring& path);

// What the settings file's turn is named from (with fileTurnName()).
constexpr wchar_t kSettingsTurnPrefix[] = L"pendlik-settings";

}  // namespace pendlik
