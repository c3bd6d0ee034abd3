// Counts the key clicks (short bursts near 4 kHz) in a recording of the window's sound: raw
// 32-bit float mono samples, as SDL's disk audio driver writes them at 48 kHz.
// Usage: count_clicks FILE [--onsets]
// Prints the number of clicks (and with --onsets, the second at which each begins).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 48000;
constexpr double kClickHz = 1193182.0 / 298;  // the timer divisor that plays 4000 Hz
// A window long enough that a 400 Hz beep's harmonics beside 4 kHz fall into the Hann
// window's first null, short enough to find a 1.7 ms click.
constexpr int kWindow = 256;
constexpr int kHop = 32;
// The amplitude a whole click reaches in the window is about 0.18 at the game's level.
constexpr double kOnLevel = 0.06;
constexpr double kOffLevel = 0.03;

// The Hann window and the click frequency's cosine and sine over one window, so that a
// recording of many seconds is counted in milliseconds (the window test counts again after
// every key).
struct Tables {
  double weight[kWindow];
  double cosine[kWindow];
  double sine[kWindow];
  double weights = 0;
  Tables() {
    for (int i = 0; i < kWindow; ++i) {
      weight[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kWindow);
      const double angle = 2 * std::numbers::pi * kClickHz * i / kRate;
      cosine[i] = weight[i] * std::cos(angle);
      sine[i] = weight[i] * std::sin(angle);
      weights += weight[i];
    }
  }
};

// The amplitude of the click frequency in the window that starts at the given sample.
double ClickLevel(const Tables& tables, const std::vector<float>& samples, std::size_t from) {
  double re = 0;
  double im = 0;
  for (int i = 0; i < kWindow; ++i) {
    const double x = samples[from + static_cast<std::size_t>(i)];
    re += x * tables.cosine[i];
    im -= x * tables.sine[i];
  }
  return 2 * std::hypot(re, im) / tables.weights;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--onsets") != 0)) {
    std::fprintf(stderr, "usage: count_clicks FILE [--onsets]\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "count_clicks: cannot read %s\n", argv[1]);
    return 1;
  }
  // Half a window of silence on either side, so that a click on the first or last samples
  // (the device may open just in time for it) falls in the middle of a window too.
  std::vector<float> samples(kWindow / 2);
  float sample = 0;
  while (file.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
  samples.resize(samples.size() + kWindow / 2);

  std::vector<double> onsets;
  const Tables tables;
  bool inClick = false;
  for (std::size_t at = 0; at + kWindow <= samples.size(); at += kHop) {
    const double level = ClickLevel(tables, samples, at);
    if (!inClick && level > kOnLevel) {
      inClick = true;
      onsets.push_back(static_cast<double>(at) / kRate);
    } else if (inClick && level < kOffLevel) {
      inClick = false;
    }
  }
  std::printf("%zu\n", onsets.size());
  if (argc == 3) {
    for (const double onset : onsets) std::printf("%.4f\n", onset);
  }
  return 0;
}
