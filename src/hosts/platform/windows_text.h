// Windows' own calls take UTF-16 and fail with their own error numbers: the program's
// UTF-8 and errno values on the way in and out.
#pragma once

#include <windows.h>

#include <string>

namespace moonbarr {

std::wstring Utf16(const std::string& utf8);
std::string Utf8(const std::wstring& utf16);
// The errno value nearest to a Windows error.
int ErrnoOf(DWORD error);

}  // namespace moonbarr
