// Included last by every source file below the hosts: the machine's, and the game's through
// game/forbidden.h. Time, sleeping and chance come from the host (Host::Now, SleepUntil) and
// from the machine's generator alone, so that a run is the same from its seed, clock and keys
// on every host. A clock, a sleep or a random device of the platform does not compile, and
// the error names what to use instead. (Platform headers cannot be seen by the compiler here:
// the test BelowTheHosts keeps them out.)
#pragma once

// Clocks.
#define system_clock use_SecondsSinceMidnight_or_Host_Now_instead_of_system_clock
#define steady_clock use_SecondsSinceMidnight_or_Host_Now_instead_of_steady_clock
#define high_resolution_clock use_SecondsSinceMidnight_or_Host_Now_instead_of_high_resolution_clock
#define utc_clock use_SecondsSinceMidnight_or_Host_Now_instead_of_utc_clock
#define tai_clock use_SecondsSinceMidnight_or_Host_Now_instead_of_tai_clock
#define gps_clock use_SecondsSinceMidnight_or_Host_Now_instead_of_gps_clock
#define file_clock use_SecondsSinceMidnight_or_Host_Now_instead_of_file_clock
#define time(...) use_SecondsSinceMidnight_DateText_or_TimeText_instead_of_time
#define clock(...) use_SecondsSinceMidnight_or_Host_Now_instead_of_clock
#define gettimeofday use_SecondsSinceMidnight_or_Host_Now_instead_of_gettimeofday
#define clock_gettime use_SecondsSinceMidnight_or_Host_Now_instead_of_clock_gettime
#define timespec_get use_SecondsSinceMidnight_or_Host_Now_instead_of_timespec_get

// Sleeps.
#define sleep_for use_Pause_or_Host_SleepUntil_instead_of_sleep_for
#define sleep_until use_Pause_or_Host_SleepUntil_instead_of_sleep_until
#define sleep(...) use_Pause_or_Host_SleepUntil_instead_of_sleep
#define usleep use_Pause_or_Host_SleepUntil_instead_of_usleep
#define nanosleep use_Pause_or_Host_SleepUntil_instead_of_nanosleep
#define Sleep(...) use_Pause_or_Host_SleepUntil_instead_of_Sleep

// Random devices.
#define random_device use_Random_RandomInt_or_TimeOfDaySeed_instead_of_random_device
#define rand(...) use_Random_or_RandomInt_instead_of_rand
#define srand(...) use_SeedRandom_instead_of_srand
#define getrandom use_Random_or_RandomInt_instead_of_getrandom
#define getentropy use_Random_or_RandomInt_instead_of_getentropy
#define arc4random use_Random_or_RandomInt_instead_of_arc4random
