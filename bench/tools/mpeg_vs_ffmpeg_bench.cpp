// Our MPEG-1 encoder against ffmpeg's mpeg1video encoder, side by side on the same 90 frames of
// 1280 × 720 (ffmpeg's testsrc2 pattern, as BMP files), both as whole processes on one thread:
// intra pictures only, and an I picture every 16 frames with P pictures between (ffmpeg without
// B pictures, which ours does not write). Ours runs at the settings' quantiser; ffmpeg at the
// same quantiser, and, for the comparison that matters, at the quantiser that gives the same
// luma PSNR as ours. Each benchmark reports the size of the video, the PSNR of its luma and of
// each chroma plane against the frames, and how far the chroma PSNR of single pictures spreads
// within a group of pictures (a picture drifting from the source shows there). The figures at
// equal luma interpolate between the two whole quantisers around our luma PSNR.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../program_bench.h"

namespace {

constexpr int Frames = 90;
constexpr int Quantiser = 9;
constexpr int MotionTolerance = 2500;  // the settings' default
constexpr int GroupLength = 16;

const std::filesystem::path& FrameFolder() {
  static const std::filesystem::path folder = [] {
    const std::filesystem::path path = sqbench::ScratchFolder() / "frames";
    std::filesystem::create_directories(path);
    const std::string command =
        "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1280x720:rate=30 -frames:v " +
        std::to_string(Frames) + " -pix_fmt bgr24 " + (path / "f%04d.bmp").string();
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "cannot make the frames: %s\n", command.c_str());
    return path;
  }();
  return folder;
}

// The whole output of a command of fixed text and scratch paths.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
      text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// The number after Key in Text (ffmpeg's "psnr_y:41.2" and the like), 0 when it is missing.
double Field(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  return at == std::string::npos ? 0 : std::strtod(text.c_str() + at + key.size(), nullptr);
}

struct TFigures {
  double Bytes = 0;
  double Y = 0, U = 0, V = 0;       // PSNR of the whole video
  double SpreadU = 0, SpreadV = 0;  // the widest range of one group's per-picture PSNR
};

// Pictures are paired by number: an elementary stream carries no time stamps.
TFigures Measure(const std::filesystem::path& video) {
  const std::filesystem::path log = video.string() + ".psnr";
  const std::string summary = Output(
      "ffmpeg -nostdin -i " + video.string() + " -framerate 30 -i " +
      (FrameFolder() / "f%04d.bmp").string() +
      " -lavfi '[0:v]setpts=N/TB,format=yuv420p[a];[1:v]setpts=N/TB,format=yuv420p[b];[a][b]psnr="
      "stats_file=" +
      log.string() + "' -f null -");
  TFigures figures;
  std::error_code error;
  figures.Bytes = static_cast<double>(std::filesystem::file_size(video, error));
  const std::size_t at = summary.rfind("PSNR y:");
  const std::string last = at == std::string::npos ? std::string() : summary.substr(at);
  figures.Y = Field(last, " y:");
  figures.U = Field(last, " u:");
  figures.V = Field(last, " v:");
  std::vector<double> u, v;
  std::ifstream stats(log);
  for (std::string line; std::getline(stats, line);) {
    u.push_back(Field(line, "psnr_u:"));
    v.push_back(Field(line, "psnr_v:"));
  }
  const auto widest = [](const std::vector<double>& values) {
    double spread = 0;
    for (std::size_t start = 0; start < values.size(); start += GroupLength) {
      const auto end = values.begin() +
                       static_cast<std::ptrdiff_t>(std::min(values.size(), start + GroupLength));
      const auto [low, high] =
          std::minmax_element(values.begin() + static_cast<std::ptrdiff_t>(start), end);
      spread = std::max(spread, *high - *low);
    }
    return spread;
  };
  figures.SpreadU = widest(u);
  figures.SpreadV = widest(v);
  return figures;
}

void Report(benchmark::State& state, const TFigures& figures) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(Frames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["bytes"] = figures.Bytes;
  state.counters["psnr_y"] = figures.Y;
  state.counters["psnr_u"] = figures.U;
  state.counters["psnr_v"] = figures.V;
  state.counters["group_spread_u"] = figures.SpreadU;
  state.counters["group_spread_v"] = figures.SpreadV;
}

std::string OurCommand(int interval, const std::filesystem::path& video) {
  return std::string(MPEG_ENCODE_FOLDER) + " " + FrameFolder().string() + " " + video.string() +
         " " + std::to_string(Quantiser) + " " + std::to_string(MotionTolerance) + " " +
         std::to_string(interval);
}

std::string FfmpegCommand(int interval, int quantiser, const std::filesystem::path& video) {
  return "ffmpeg -nostdin -y -v error -framerate 30 -i " + (FrameFolder() / "f%04d.bmp").string() +
         " -c:v mpeg1video -qscale:v " + std::to_string(quantiser) + " -g " +
         std::to_string(interval) + " -bf 0 -threads 1 -f mpeg1video " + video.string();
}

// Our video with an I picture every Interval frames, made and measured once.
const TFigures& Ours(int interval) {
  static std::map<int, TFigures> made;
  if (!made.contains(interval)) {
    const std::filesystem::path video =
        sqbench::ScratchFolder() / ("ours" + std::to_string(interval) + ".mpg");
    if (std::system((OurCommand(interval, video) + " >/dev/null").c_str()) != 0)
      std::fprintf(stderr, "cannot encode: %s\n", OurCommand(interval, video).c_str());
    made[interval] = Measure(video);
  }
  return made[interval];
}

// ffmpeg's video at one quantiser, made and measured once.
const TFigures& Theirs(int interval, int quantiser) {
  static std::map<std::pair<int, int>, TFigures> made;
  const std::pair key{interval, quantiser};
  if (!made.contains(key)) {
    const std::filesystem::path video =
        sqbench::ScratchFolder() /
        ("ffmpeg" + std::to_string(interval) + "_" + std::to_string(quantiser) + ".mpg");
    if (std::system(FfmpegCommand(interval, quantiser, video).c_str()) != 0)
      std::fprintf(stderr, "cannot encode: %s\n",
                   FfmpegCommand(interval, quantiser, video).c_str());
    made[key] = Measure(video);
  }
  return made[key];
}

// The whole quantiser q of ffmpeg whose luma PSNR is at least Luma while q + 1's is below it
// (luma PSNR falls as the quantiser grows), found by bisection over 1 … 31.
int QuantiserAtLuma(int interval, double luma) {
  int low = 1, high = 31;
  while (high - low > 1) {
    const int middle = (low + high) / 2;
    (Theirs(interval, middle).Y >= luma ? low : high) = middle;
  }
  return low;
}

void BM_Ours(benchmark::State& state, int interval) {
  const std::filesystem::path video =
      sqbench::ScratchFolder() / ("ours_timed" + std::to_string(interval) + ".mpg");
  sqbench::TimeCommand(state, OurCommand(interval, video));
  Report(state, Ours(interval));
}

void BM_FfmpegSameQuantiser(benchmark::State& state, int interval) {
  const std::filesystem::path video =
      sqbench::ScratchFolder() / ("ffmpeg_timed" + std::to_string(interval) + ".mpg");
  sqbench::TimeCommand(state, FfmpegCommand(interval, Quantiser, video));
  Report(state, Theirs(interval, Quantiser));
}

// ffmpeg at our luma PSNR: timed at the nearer whole quantiser, its figures interpolated between
// the two around our luma, with the ratios of ours to them ("ours_size_ratio" is our size over
// theirs; "ours_minus_u" and "ours_minus_v" our chroma PSNR less theirs).
void BM_FfmpegSameLuma(benchmark::State& state, int interval) {
  const TFigures& ours = Ours(interval);
  const int quantiser = QuantiserAtLuma(interval, ours.Y);
  const TFigures &above = Theirs(interval, quantiser), &below = Theirs(interval, quantiser + 1);
  const double weight =
      above.Y == below.Y ? 0 : std::clamp((above.Y - ours.Y) / (above.Y - below.Y), 0.0, 1.0);
  const auto at = [&](double TFigures::*figure) {
    return above.*figure + weight * (below.*figure - above.*figure);
  };
  const std::filesystem::path video =
      sqbench::ScratchFolder() / ("ffmpeg_luma_timed" + std::to_string(interval) + ".mpg");
  sqbench::TimeCommand(state,
                       FfmpegCommand(interval, weight < 0.5 ? quantiser : quantiser + 1, video));
  TFigures figures;
  for (double TFigures::*figure : {&TFigures::Bytes, &TFigures::Y, &TFigures::U, &TFigures::V,
                                   &TFigures::SpreadU, &TFigures::SpreadV})
    figures.*figure = at(figure);
  Report(state, figures);
  state.counters["quantiser"] = quantiser + weight;
  state.counters["ours_size_ratio"] = ours.Bytes / figures.Bytes;
  state.counters["ours_minus_u"] = ours.U - figures.U;
  state.counters["ours_minus_v"] = ours.V - figures.V;
}

void BM_OursIntra(benchmark::State& state) { BM_Ours(state, 1); }
void BM_FfmpegIntra(benchmark::State& state) { BM_FfmpegSameQuantiser(state, 1); }
void BM_FfmpegIntraSameLuma(benchmark::State& state) { BM_FfmpegSameLuma(state, 1); }
void BM_OursIEvery16(benchmark::State& state) { BM_Ours(state, GroupLength); }
void BM_FfmpegIEvery16(benchmark::State& state) { BM_FfmpegSameQuantiser(state, GroupLength); }
void BM_FfmpegIEvery16SameLuma(benchmark::State& state) { BM_FfmpegSameLuma(state, GroupLength); }

}  // namespace

BENCHMARK(BM_OursIntra)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FfmpegIntra)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FfmpegIntraSameLuma)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OursIEvery16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FfmpegIEvery16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FfmpegIEvery16SameLuma)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
