// A probe preloaded into the real program (LD_PRELOAD) for the window measurements: it
// notes when the main thread takes a key-down event from SDL's queue and when each frame
// reaches the screen, with the process's processor time at that moment, and writes them
// (nanoseconds) to the file named by MOONBARR_PROBE_LOG when the program ends.
// bench/window_measure.sh reads them.
#include <SDL.h>

#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Mark {
  char kind;  // 's' the program started, 'k' a key taken, 'p' a frame sent to the display
  long long at;
  long long cpu;  // the whole process's processor time so far
};

// Never destroyed: the marks are written after the program's own statics are gone.
std::vector<Mark>& Marks() {
  static auto* marks = [] {
    auto* reserved = new std::vector<Mark>;
    reserved->reserve(1 << 16);
    return reserved;
  }();
  return *marks;
}

long long Clock(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

void Note(char kind) {
  if (Marks().size() < Marks().capacity()) {
    Marks().push_back({kind, Clock(CLOCK_MONOTONIC), Clock(CLOCK_PROCESS_CPUTIME_ID)});
  }
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void Taken(int got, const SDL_Event* event) {
  if (got && event && event->type == SDL_KEYDOWN) Note('k');
}

__attribute__((constructor)) void NoteStart() {
  Note('s');
}

__attribute__((destructor)) void WriteMarks() {
  const char* path = std::getenv("MOONBARR_PROBE_LOG");
  if (!path) return;
  if (std::FILE* file = std::fopen(path, "w")) {
    for (const Mark& mark : Marks())
      std::fprintf(file, "%c %lld %lld\n", mark.kind, mark.at, mark.cpu);
    std::fclose(file);
  }
}

}  // namespace

extern "C" {

int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  static const auto real = Real<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
  const int got = real(event, timeout);
  Taken(got, event);
  return got;
}

int SDL_PollEvent(SDL_Event* event) {
  static const auto real = Real<int (*)(SDL_Event*)>("SDL_PollEvent");
  const int got = real(event);
  Taken(got, event);
  return got;
}

int SDL_PeepEvents(SDL_Event* events, int count, SDL_eventaction action, Uint32 min, Uint32 max) {
  static const auto real =
      Real<int (*)(SDL_Event*, int, SDL_eventaction, Uint32, Uint32)>("SDL_PeepEvents");
  const int got = real(events, count, action, min, max);
  if (action == SDL_GETEVENT) {
    for (int i = 0; i < got; ++i) Taken(1, &events[i]);
  }
  return got;
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto real = Real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  const int result = real(window);
  Note('p');
  return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto real =
      Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  const int result = real(window, rects, count);
  Note('p');
  return result;
}

// Frames shown through a renderer, as earlier versions of the program did.
void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  real(renderer);
  Note('p');
}
}
