// Decodes the same PNG files with our decoder and with libpng (same zlib, same output: 8-bit
// BGRA with alpha) and prints the throughput of each and their ratio.
//
//   png_bench [seconds-per-measurement]
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gfx/Png.h"
#include "gfx/Polygon.h"
#include "tests/gfx/LibPng.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Encode(const TBitmap32& b, bool alpha) {
  std::vector<std::vector<std::uint8_t>> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < b.Width(); ++x) {
      const TColor32 p = b.Pixel(x, y);
      row.insert(row.end(), {RedOf(p), GreenOf(p), BlueOf(p)});
      if (alpha) row.push_back(AlphaOf(p));
    }
    rows.push_back(std::move(row));
  }
  return libpng_ref::Write(b.Width(), b.Height(), alpha ? 6 : 2, 8, false, rows, {});
}

// A photo-like picture: smooth gradients, soft shapes and a little noise.
TBitmap32 LargePicture(int size) {
  TBitmap32 b(size, size);
  std::mt19937 rng(42);
  std::normal_distribution<float> noise(0.0f, 3.0f);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = float(x) / size, v = float(y) / size;
      auto chan = [&](float base) { return std::uint8_t(std::clamp(base + noise(rng), 0.0f, 255.0f)); };
      const float a = 200 + 55 * std::sin(u * 9 + v * 4);
      b.SetPixel(x, y, Color32(chan(128 + 100 * std::sin(u * 6)), chan(128 + 100 * std::cos(v * 5)),
                               chan(255 * u * v), std::uint8_t(std::clamp(a, 0.0f, 255.0f))));
    }
  for (int i = 0; i < 40; ++i) {
    const float x = float(rng() % size), y = float(rng() % size), r = float(20 + rng() % 200);
    FillPolygon(b, RoundRectPolygon({x, y, x + 2 * r, y + r}, r / 3), Color32(std::uint8_t(rng()), std::uint8_t(rng()),
                                                                                std::uint8_t(rng()), 180));
  }
  return b;
}

// Skin-sized strips and icons: anti-aliased shapes on transparent ground.
std::vector<Bytes> SmallImages() {
  struct Size {
    int w, h, cells;
  };
  const Size sizes[] = {{68, 17, 4}, {117, 19, 3}, {84, 19, 3}, {84, 19, 3}, {84, 19, 3}, {66, 22, 3},
                        {102, 13, 1}, {102, 13, 1}, {16, 16, 1}, {32, 32, 1}, {32, 32, 1}, {240, 24, 4},
                        {12, 30, 1},  {40, 20, 1},  {18, 18, 1}, {20, 20, 1}};
  std::vector<Bytes> out;
  for (const Size& s : sizes) {
    TBitmap32 b(s.w, s.h);
    const float cw = float(s.w) / s.cells;
    for (int c = 0; c < s.cells; ++c) {
      FillPolygon(b, RoundRectPolygon({c * cw + 1, 1, (c + 1) * cw - 1, float(s.h) - 1}, 3.0f),
                  Color32(std::uint8_t(60 * c), 120, 200, 255));
      StrokePolyline(b, {{c * cw + 4, 4}, {(c + 1) * cw - 4, float(s.h) - 4}}, 1.6f, 0xFFFFFFFF, false);
    }
    out.push_back(Encode(b, true));
  }
  return out;
}

// The thread's own CPU time: the machine is shared, and time spent in other processes must not
// count against either side.
double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs each side repeatedly for about `seconds` of CPU time in all, in alternating rounds so
// that both see the same machine, and returns the best rate of each in calls/s.
constexpr int kRounds = 16;
std::pair<double, double> Rates(double seconds, const std::function<void()>& a, const std::function<void()>& b) {
  double bestA = 0, bestB = 0;
  auto round = [&](const std::function<void()>& fn, double& best) {
    int calls = 0;
    const double start = CpuSeconds();
    double elapsed = 0;
    do {
      fn();
      ++calls;
      elapsed = CpuSeconds() - start;
    } while (elapsed < seconds / (2 * kRounds));
    best = std::max(best, calls / elapsed);
  };
  for (int r = 0; r < kRounds; ++r) {
    round(a, bestA);
    round(b, bestB);
  }
  return {bestA, bestB};
}

void Compare(const char* what, const std::vector<Bytes>& files, double seconds) {
  std::size_t pixels = 0, bytes = 0;
  for (const Bytes& f : files) {
    const libpng_ref::Decoded ref = libpng_ref::Read(f.data(), f.size());
    TPngImage ours;
    DecodePng(f.data(), f.size(), ours);
    for (std::size_t i = 0; i < ref.pixels.size(); ++i)
      if (ours.Bitmap.Bits()[i] != ref.pixels[i]) {
        std::fprintf(stderr, "%s: decoders disagree at pixel %zu\n", what, i);
        std::exit(1);
      }
    pixels += ref.pixels.size();
    bytes += f.size();
  }
  const auto [oursRate, refRate] = Rates(
      seconds,
      [&] {
        for (const Bytes& f : files) {
          TPngImage image;
          DecodePng(f.data(), f.size(), image);
        }
      },
      [&] {
        for (const Bytes& f : files) libpng_ref::Read(f.data(), f.size());
      });
  const double mpx = double(pixels) / 1e6;
  std::printf("%-34s %4zu file(s) %9zu bytes  ours %8.1f Mpx/s  libpng %8.1f Mpx/s  ratio %.2f\n", what, files.size(),
              bytes, oursRate * mpx, refRate * mpx, oursRate / refRate);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
  std::printf("PNG decode, same images, same zlib (%s), output 8-bit BGRA\n", zlibVersion());
  const TBitmap32 large = LargePicture(2048);
  Compare("2048x2048 RGBA", {Encode(large, true)}, seconds);
  Compare("2048x2048 RGB", {Encode(large, false)}, seconds);
  Compare("skin-sized RGBA strips and icons", SmallImages(), seconds);
  return 0;
}
