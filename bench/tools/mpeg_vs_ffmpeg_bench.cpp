// Our MPEG-1 encoder against ffmpeg's mpeg1video encoder, side by side on the same 90 frames of
// 1280 × 720 (ffmpeg's testsrc2 pattern, as BMP files), both as whole processes on one thread at
// one fixed quantiser: intra pictures only, and an I picture every 16 frames with P pictures
// between (ffmpeg without B pictures, which ours does not write). Each benchmark also reports
// the size of the video and the PSNR of its luma and its chroma against the frames.

#include <cstdio>
#include <string>

#include "../program_bench.h"

namespace {

constexpr int Frames = 90;
constexpr int Quantiser = 9;
constexpr int MotionTolerance = 2500;  // the settings' default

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

// The value after Key in ffmpeg's psnr summary ("PSNR y:… u:… v:… average:…").
double PsnrField(const std::string& summary, const std::string& key) {
  const std::size_t at = summary.rfind(key);
  return at == std::string::npos ? 0 : std::strtod(summary.c_str() + at + key.size(), nullptr);
}

// Pictures are paired by number: an elementary stream carries no time stamps.
void ReportVideo(benchmark::State& state, const std::filesystem::path& video) {
  const std::string summary = Output(
      "ffmpeg -nostdin -i " + video.string() + " -framerate 30 -i " +
      (FrameFolder() / "f%04d.bmp").string() +
      " -lavfi '[0:v]setpts=N/TB,format=yuv420p[a];[1:v]setpts=N/TB,format=yuv420p[b];[a][b]psnr' "
      "-f null -");
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(Frames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  std::error_code error;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(video, error));
  state.counters["psnr_y"] = PsnrField(summary, " y:");
  state.counters["psnr_chroma"] = (PsnrField(summary, " u:") + PsnrField(summary, " v:")) / 2;
}

void Ours(benchmark::State& state, int interval) {
  const std::filesystem::path video =
      sqbench::ScratchFolder() / ("ours" + std::to_string(interval) + ".mpg");
  sqbench::TimeCommand(state, std::string(MPEG_ENCODE_FOLDER) + " " + FrameFolder().string() + " " +
                                  video.string() + " " + std::to_string(Quantiser) + " " +
                                  std::to_string(MotionTolerance) + " " + std::to_string(interval));
  ReportVideo(state, video);
}

void Ffmpeg(benchmark::State& state, int interval) {
  const std::filesystem::path video =
      sqbench::ScratchFolder() / ("ffmpeg" + std::to_string(interval) + ".mpg");
  sqbench::TimeCommand(state, "ffmpeg -nostdin -y -v error -framerate 30 -i " +
                                  (FrameFolder() / "f%04d.bmp").string() +
                                  " -c:v mpeg1video -qscale:v " + std::to_string(Quantiser) +
                                  " -g " + std::to_string(interval) +
                                  " -bf 0 -threads 1 -f mpeg1video " + video.string());
  ReportVideo(state, video);
}

void BM_OursIntra(benchmark::State& state) { Ours(state, 1); }
void BM_FfmpegIntra(benchmark::State& state) { Ffmpeg(state, 1); }
void BM_OursIEvery16(benchmark::State& state) { Ours(state, 16); }
void BM_FfmpegIEvery16(benchmark::State& state) { Ffmpeg(state, 16); }

}  // namespace

BENCHMARK(BM_OursIntra)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FfmpegIntra)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OursIEvery16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FfmpegIEvery16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
