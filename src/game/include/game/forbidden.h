// Included last by every source file of the game's routines. They reach the screen, the
// speaker, the keyboard and the clock only through the machine's services; a call of the C
// library's or the host's equivalent does not compile, and the error names the service to
// use instead. Clocks, sleeps and random devices are the machine's list, which holds for
// every source below the hosts. (Headers of the hosts cannot be included at all: the game's
// libraries do not see their include roots.)
#pragma once

#include "machine/forbidden.h"

#define printf(...) use_PrintText_or_PrintUsing_instead_of_printf
#define fprintf(...) use_PrintText_or_PrintUsing_instead_of_fprintf
#define puts(...) use_PrintText_instead_of_puts
#define putchar(...) use_PrintText_instead_of_putchar
#define scanf(...) use_GetKey_instead_of_scanf
#define getchar(...) use_GetKey_instead_of_getchar
#define fopen(...) the_game_reads_and_writes_no_files
#define cout use_PrintText_instead_of_cout
#define cerr use_PrintText_instead_of_cerr
#define clog use_PrintText_instead_of_clog
#define cin use_GetKey_instead_of_cin
#define ofstream the_game_reads_and_writes_no_files
#define ifstream the_game_reads_and_writes_no_files
#define fstream the_game_reads_and_writes_no_files
#define getenv(...) use_CommandTail_instead_of_getenv
#define system(...) the_game_starts_no_programs
#define exit(...) return_to_RunProgram_instead_of_exit
#define abort(...) return_to_RunProgram_instead_of_abort
#define StartMachine(...) only_the_run_entry_starts_the_machine
#define Keyboard(...) use_KeyWaiting_ReadKey_or_FlushKeyboard_instead_of_Keyboard
#define CaptureScreen(...) the_game_never_reads_the_screen_back
#define ScreenVersion(...) the_game_never_reads_the_screen_back
