/*
 * Asks the Windows shell for the user's folders and gives them in UTF-8, with an empty string when
 * the shell has no answer.
 */
#include <shlobj.h>

#include <cstdlib>

#include "platform/folders.h"
#include "windows_text.h"

namespace moonbarr {

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK) folder = Utf8(path);
  // The shell's string is the caller's to free, even after a failure; a null pointer is fine here.
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

const std::string_view kFullPathExample = "C:\\Users\\me\\Pictures";

std::string HomeFolder() {
  return KnownFolder(FOLDERID_Profile);
}

// %APPDATA%, as the user's environment may move it, else where Windows keeps it.
std::string SettingsFolder() {
  const wchar_t* variable = _wgetenv(L"APPDATA");
  // An APPDATA that is set but empty counts as unset.
  const std::string roaming =
      variable && *variable ? Utf8(variable) : KnownFolder(FOLDERID_RoamingAppData);
  return roaming.empty() ? "" : roaming + "\\Moonbarr";
}

std::string PicturesFolder() {
  return KnownFolder(FOLDERID_Pictures);
}

}  // namespace moonbarr
