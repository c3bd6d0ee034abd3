// What the window host does differently on each system, before SDL starts its parts.
#pragma once

namespace moonbarr {

// Before SDL starts its video, when the user named no driver: the drivers the system's
// displays have. (Linux: X11 where DISPLAY names a display, Wayland where WAYLAND_DISPLAY
// does, else the console's kmsdrm; Windows: its own.)
void ChooseVideoDriver();

// Before SDL starts: without a session bus, SDL's D-Bus library would start one on X11
// (a fork and a search of the PATH for dbus-launch, tens of milliseconds at every start)
// only to find nothing on it; the program tells it that there is none. (Windows: nothing.)
void StayOffAMissingSessionBus();

// Before SDL opens its audio. The program says in one line of its own that there is no
// sound: the system's sound library, which SDL loads, must not say more on standard error.
void QuietenSoundLibrary();

}  // namespace moonbarr
