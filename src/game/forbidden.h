// Included last by every source file of the game's routines: they reach the screen, the
// speaker, the keyboard and the clock only through the virtual PC's services, never through
// the C library, SDL, or the machine's insides. Naming one of these is a compile error.
#pragma once

#pragma GCC poison printf fprintf puts putchar getchar scanf fopen rand srand system abort
#pragma GCC poison SDL_Init SDL_PollEvent SDL_WaitEvent SDL_OpenAudioDevice
#pragma GCC poison Pc StartMachine Keyboard CaptureScreen
