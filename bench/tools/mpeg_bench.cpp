// Speed of the MPEG-1 encoder at 1280 × 720: I pictures, and P pictures of a scene panned by
// (3, 2) samples per frame, at the settings' default quantiser 9 and motion tolerance 2,500.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <vector>

#include "tools/mpeg/mpeg.h"

namespace {

constexpr int Width = 1280;
constexpr int Height = 720;

// Counts the bytes it is given and keeps none.
class CountingBuffer : public std::streambuf {
public:
  std::int64_t Bytes = 0;

protected:
  std::streamsize xsputn(const char*, std::streamsize count) override {
    Bytes += count;
    return count;
  }
  int_type overflow(int_type c) override {
    ++Bytes;
    return traits_type::not_eof(c);
  }
};

// A map-like scene: smooth colour fields crossed by thin dark lines, moved by (3 t, 2 t).
std::vector<std::uint8_t> Scene(int t) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(Width) * Height * 3);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const int u = x - 3 * t, v = y - 2 * t;
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * Width + x) * 3];
      const bool line =
          (u % 97 + 97) % 97 == 0 || (v % 61 + 61) % 61 == 0 || ((u + v) % 151 + 151) % 151 < 2;
      p[0] = line ? 30 : static_cast<std::uint8_t>(100 + 40 * std::sin(v / 23.0));
      p[1] = line ? 30 : static_cast<std::uint8_t>(120 + 50 * std::cos((u + v) / 41.0));
      p[2] =
          line ? 30 : static_cast<std::uint8_t>(128 + 60 * std::sin(u / 37.0) * std::cos(v / 29.0));
    }
  return pixels;
}

sq::TMpegBitmap View(const std::vector<std::uint8_t>& pixels) {
  return {Width, Height, 24, pixels.data(), Width * 3};
}

void Report(benchmark::State& state, const CountingBuffer& output) {
  state.SetItemsProcessed(state.iterations());
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes_per_picture"] =
      static_cast<double>(output.Bytes) / static_cast<double>(state.iterations());
}

void BM_IPicture(benchmark::State& state) {
  const std::vector<std::uint8_t> frame = Scene(0);
  CountingBuffer buffer;
  std::ostream output(&buffer);
  sq::TMpeg mpeg;
  mpeg.Init(Width, Height, 9, 2500, 4, output);
  for (auto _ : state)
    mpeg.AddIPicture(View(frame));
  mpeg.Finish();
  Report(state, buffer);
}
BENCHMARK(BM_IPicture)->Unit(benchmark::kMillisecond);

// Frames alternate between two pans, so each P picture has (±3, ±2) to find.
void BM_PPicture(benchmark::State& state) {
  const std::vector<std::uint8_t> frames[2] = {Scene(0), Scene(1)};
  CountingBuffer buffer;
  std::ostream output(&buffer);
  sq::TMpeg mpeg;
  mpeg.Init(Width, Height, 9, 2500, 4, output);
  mpeg.AddIPicture(View(frames[0]));
  const std::int64_t afterI = buffer.Bytes;
  std::size_t next = 1;
  for (auto _ : state) {
    mpeg.AddPPicture(View(frames[next]));
    next ^= 1;
  }
  mpeg.Finish();
  buffer.Bytes -= afterI;
  Report(state, buffer);
}
BENCHMARK(BM_PPicture)->Unit(benchmark::kMillisecond);

}  // namespace
