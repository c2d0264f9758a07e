#pragma once
// One catalogue product (or several) the way a user's map file loads it: fixtures in the
// service's own format on a local server, a headless "-makegraphic" job over a map file that
// names the items, and the picture read back at geographic places. A place counts as drawn when
// the picture differs there from the same view without the products (so the check needs no
// knowledge of palettes), and as empty when it does not.

#include "degrib/grib_samples.h"
#include "foundations/coordinates.h"
#include "job_run.h"
#include "support/files.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

#include <QDate>
#include <QProcess>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sqtest {

struct GeoPlace {
  double Lon = 0, Lat = 0;
};

// The picture's centre and its map units per pixel, as a map file's "C" and "Z" lines give them.
struct JobView {
  double Lon = -97, Lat = 38, Scale = 2;
};

// An exported picture and the view it shows, read back by geographic place.
class JobPicture {
public:
  static constexpr int Width = 320, Height = 240;

  JobPicture(const std::string& File, const JobView& View) : view_(View) {
    QProcess convert;
    convert.start("convert", {QString::fromStdString(File), "-depth", "8", "rgb:-"});
    convert.waitForFinished(60000);
    const QByteArray bytes = convert.readAllStandardOutput();
    rgb_.assign(bytes.begin(), bytes.end());
  }

  bool Complete() const { return rgb_.size() == std::size_t(Width) * Height * 3; }

  // The pixel column and row of a place: the view's centre is the picture's centre.
  std::pair<int, int> PixelOf(const GeoPlace& Place) const {
    const sq::TWorldFile world = sq::BuiltInWorldFile();
    sq::SetActiveWorldFile(&world, sq::BuiltInWorldImageWidth, sq::BuiltInWorldImageHeight);
    const sq::TMapPoint at = sq::GeoToMap(Place.Lon, Place.Lat);
    const sq::TMapPoint centre = sq::GeoToMap(view_.Lon, view_.Lat);
    sq::SetActiveWorldFile(nullptr, 0, 0);
    return {int(std::lround(Width / 2.0 + double(at.X - centre.X) / view_.Scale)),
            int(std::lround(Height / 2.0 + double(at.Y - centre.Y) / view_.Scale))};
  }

  // The largest difference of one channel between the two pictures within Radius pixels of
  // the place (both pictures of the same view).
  int DifferenceNear(const JobPicture& Other, const GeoPlace& Place, int Radius) const {
    const auto [cx, cy] = PixelOf(Place);
    int largest = 0;
    for (int y = std::max(cy - Radius, 0); y <= std::min(cy + Radius, Height - 1); ++y)
      for (int x = std::max(cx - Radius, 0); x <= std::min(cx + Radius, Width - 1); ++x)
        for (std::size_t c = 0; c < 3; ++c)
          largest = std::max(
              largest, std::abs(int(rgb_[Offset(x, y) + c]) - int(Other.rgb_[Offset(x, y) + c])));
    return largest;
  }

  // The largest difference of one channel between this picture at Place and Other at There.
  int DifferenceBetween(const JobPicture& Other, const GeoPlace& Place,
                        const GeoPlace& There) const {
    const auto [x, y] = PixelOf(Place);
    const auto [ox, oy] = Other.PixelOf(There);
    if (!Inside(x, y) || !Other.Inside(ox, oy))
      return 0;
    int largest = 0;
    for (std::size_t c = 0; c < 3; ++c)
      largest = std::max(
          largest, std::abs(int(rgb_[Offset(x, y) + c]) - int(Other.rgb_[Offset(ox, oy) + c])));
    return largest;
  }

  // Whether a pixel within Radius pixels of the point Up pixels above the place has the colour
  // Rgb, each channel within Tolerance.
  bool ShowsColourNear(const GeoPlace& Place, int Up, int Radius, const std::array<int, 3>& Rgb,
                       int Tolerance) const {
    const auto [cx, cy] = PixelOf(Place);
    for (int y = cy - Up - Radius; y <= cy - Up + Radius; ++y)
      for (int x = cx - Radius; x <= cx + Radius; ++x) {
        if (!Inside(x, y))
          continue;
        bool close = true;
        for (std::size_t c = 0; c < 3; ++c)
          close = close && std::abs(int(rgb_[Offset(x, y) + c]) - Rgb[c]) <= Tolerance;
        if (close)
          return true;
      }
    return false;
  }

private:
  static bool Inside(int X, int Y) { return X >= 0 && X < Width && Y >= 0 && Y < Height; }
  static std::size_t Offset(int X, int Y) { return (std::size_t(Y) * Width + std::size_t(X)) * 3; }

  JobView view_;
  std::vector<unsigned char> rgb_;
};

// A served folder, its server and the job's own data folder, for one case.
class ProductTableJob {
public:
  // Puts Bytes on the server at Path, below the service's name ("radar/ridge/...").
  void Serve(const std::string& Path, const std::string& Bytes) {
    WriteFile(served_ / Path, Bytes);
  }

  // Puts Bytes at Path in the job's per-machine data folder, where the program's rewritable
  // files (default layer files, settings) are read first.
  void Keep(const std::string& Path, const std::string& Bytes) const {
    WriteFile(dir_ / "data" / Path, Bytes);
  }

  // Runs a shell command in the served folder (the format's own tools make the fixtures there).
  void Make(const std::string& Command) const {
    const std::string line = "cd '" + served_.path().string() + "' && " + Command;
    if (std::system(line.c_str()) != 0)
      throw std::runtime_error("fixture command failed: " + Command);
  }

  std::filesystem::path Served(const std::string& Path) const { return served_ / Path; }

  // The block of a catalogue item with its default layer settings; Settings (lines ending
  // "\r\n") come first, so that they are the ones read.
  static std::string Block(int Category, int Item, const std::string& Settings = "") {
    const std::string name = std::to_string(Category) + "-" + std::to_string(Item);
    return "-W-" + name + "\r\n" + Settings +
           ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-" + name + ".wlayer") + "$";
  }

  // The block of a local-radar product at a radar site (index into the site table), its site
  // first as a saved map has it (the first of two equal names is the one read).
  static std::string RadarBlock(int Product, int Site) {
    return "-R-" + std::to_string(Product) + "-" + std::to_string(Site) + "\r\n0|tagIdx|" +
           std::to_string(Site) + "\r\n" +
           ReadWhole(std::string(SQ_PROGRAM_DIR) + "/layers/W-1-" + std::to_string(Product) +
                     ".wlayer") +
           "$";
  }

  // Runs a silent job over a map file of the view and the blocks; the picture is 320 x 240.
  JobRun Run(const JobView& View, const std::string& Blocks, const std::string& Output) {
    const std::string mapFile = (dir_ / (Output + ".qzmap")).string();
    WriteFile(mapFile, "C" + Number(View.Lon) + "," + Number(View.Lat) + "\r\nZ" +
                           Number(View.Scale) + "\r\n" + Blocks);
    return RunJob(dir_,
                  "-makegraphic;" + mapFile + ";" + Picture(Output) + ";3;60;0;" +
                      std::to_string(JobPicture::Width) + ";" + std::to_string(JobPicture::Height),
                  server_.baseUrl());
  }

  std::string Picture(const std::string& Output) const {
    return (dir_ / (Output + ".png")).string();
  }

  const FixtureServer& Server() const { return server_; }

private:
  static std::string Number(double Value) {
    std::string text = std::to_string(Value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
      text.pop_back();
    return text;
  }

  TempDir dir_, served_;
  FixtureServer server_{served_.path().string()};
};

}  // namespace sqtest
