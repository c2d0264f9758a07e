// The downloaded cache keeps within its total: the oldest downloads go first, and nothing that is
// not a listed download (a derived file, a file of a kept folder, one outside the folder) is ever
// removed. The list outlives the run.

#include "products/download_cache.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace sq {
namespace {

namespace fs = std::filesystem;

class DownloadCacheTest : public ::testing::Test {
protected:
  ~DownloadCacheTest() override { SetDownloadCache({}); }

  // A file of Bytes bytes written Age seconds ago and, unless Derived, listed as a download.
  std::string Download(const std::string& Name, int Bytes, int Age, bool Derived = false) {
    const fs::path file = dir / Name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(std::size_t(Bytes), 'x');
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(Age));
    if (!Derived)
      RecordDownloadedFile(file.string());
    return file.string();
  }
  void Use(std::int64_t MaxBytes) {
    SetDownloadCache({dir.path().string() + "/", {(dir / "model").string() + "/"}, MaxBytes});
  }
  bool Present(const std::string& Name) const { return fs::exists(dir / Name); }

  sqtest::TempDir dir;
};

TEST_F(DownloadCacheTest, TheOldestDownloadsGoUntilTheRestFit) {
  Use(100);
  Download("a.gif", 40, 30);
  Download("b/c.gif", 40, 20);
  Download("d.gif", 40, 10);
  Download("gribdata.dat", 500, 40, true);
  Download("model/gfs/grid.bin", 500, 50);
  BoundDownloadCache();
  EXPECT_FALSE(Present("a.gif"));
  for (const char* kept : {"b/c.gif", "d.gif", "gribdata.dat", "model/gfs/grid.bin"})
    EXPECT_TRUE(Present(kept)) << kept;
}

TEST_F(DownloadCacheTest, TheListOutlivesTheRun) {
  Use(1000);
  Download("a.gif", 40, 30);
  Download("b.gif", 40, 20);
  BoundDownloadCache();
  EXPECT_TRUE(Present("a.gif"));
  Use(50);  // a later run with less room
  BoundDownloadCache();
  EXPECT_FALSE(Present("a.gif"));
  EXPECT_TRUE(Present("b.gif"));
}

// What an archive unpacks counts toward the total as soon as it is written: the oldest downloads
// make room for it.
TEST_F(DownloadCacheTest, UnpackedFilesMakeTheOldestDownloadsGo) {
  Use(1000);
  Download("old.gif", 400, 30);
  const std::string archive = Download("lsr.zip", 0, 20);
  const std::string entry = (dir / "entry.dbf").string();
  std::ofstream(entry) << std::string(700, 'x');
  fs::remove(archive);
  ASSERT_EQ(QProcess::execute(
                "zip", {"-qj", QString::fromStdString(archive), QString::fromStdString(entry)}),
            0);
  fs::remove(entry);
  UnpackDownload(archive, (dir / "lsr").string(), "*", true);
  EXPECT_TRUE(Present("lsr/entry.dbf"));
  EXPECT_FALSE(Present("old.gif"));
}

TEST_F(DownloadCacheTest, OnlyAListedDownloadIsRemovedAsUnusable) {
  Use(1000);
  const std::string listed = Download("a.gif", 10, 0);
  const std::string derived = Download("a.csv", 10, 0, true);
  const std::string model = Download("model/rap/grid.bin", 10, 0);
  sqtest::TempDir elsewhere;
  const std::string outside = (elsewhere / "x.gif").string();
  std::ofstream(outside) << "x";
  RecordDownloadedFile(outside);
  EXPECT_TRUE(RemoveDownloadedFile(listed));
  for (const std::string& file : {derived, model, outside}) {
    EXPECT_FALSE(RemoveDownloadedFile(file)) << file;
    EXPECT_TRUE(fs::exists(file)) << file;
  }
  EXPECT_FALSE(fs::exists(listed));
}

}  // namespace
}  // namespace sq
