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
#include <vector>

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
  // A listed zip archive Name written Age seconds ago, holding an entry of Bytes bytes per name.
  std::string Archive(const std::string& Name, const std::vector<std::string>& Entries, int Bytes,
                      int Age) {
    sqtest::TempDir entries;
    QStringList arguments{"-qj", QString::fromStdString((dir / Name).string())};
    for (const std::string& entry : Entries) {
      std::ofstream(entries / entry) << std::string(std::size_t(Bytes), 'x');
      arguments << QString::fromStdString((entries / entry).string());
    }
    EXPECT_EQ(QProcess::execute("zip", arguments), 0);
    fs::last_write_time(dir / Name, fs::file_time_type::clock::now() - std::chrono::seconds(Age));
    RecordDownloadedFile((dir / Name).string());
    return (dir / Name).string();
  }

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
  UnpackDownload(Archive("lsr.zip", {"entry.dbf"}, 700, 20), (dir / "lsr").string(), "*", true);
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

// Which archive each unpacked file came from is kept beside the list: in a later run, the files
// unpacked from an archive that proves unusable leave with it. Without that record, or with a
// damaged one, nothing that is not a listed download is removed, and unpacked files stay.
TEST_F(DownloadCacheTest, UnpackedFilesLeaveWithTheirArchiveInALaterRun) {
  enum class TRecord { Kept, Missing, Damaged };
  for (const TRecord record : {TRecord::Kept, TRecord::Missing, TRecord::Damaged}) {
    SCOPED_TRACE(int(record));
    Use(100000);
    const std::string archive = Archive("lsr.zip", {"lsr.shp", "lsr.dbf"}, 10, 0);
    UnpackDownload(archive, (dir / "lsr").string(), "*", true);
    Download("derived.dat", 10, 0, true);
    sqtest::TempDir elsewhere;
    std::ofstream(elsewhere / "outside.dat") << "x";
    const fs::path unpackedRecord = dir / UnpackedListName;
    if (record == TRecord::Missing)
      fs::remove(unpackedRecord);
    if (record == TRecord::Damaged) {
      const std::string outside = fs::relative(elsewhere / "outside.dat", dir.path()).string();
      std::ofstream(unpackedRecord, std::ios::binary | std::ios::trunc)
          << "\x01\xff garbage\r\nlsr.zip\r\n\tlsr/lsr.shp\r\nlsr.zip\tderived.dat\r\n"
          << "lsr.zip\t" << outside << "\r\nlsr.zip\tlsr.zip\r\nlsr.zip";
    }
    SetDownloadCache({});
    Use(100000);  // the next run
    EXPECT_TRUE(RemoveDownloadedFile(archive));
    EXPECT_FALSE(Present("lsr.zip"));
    for (const char* name : {"lsr/lsr.shp", "lsr/lsr.dbf"})
      EXPECT_EQ(Present(name), record != TRecord::Kept) << name;
    EXPECT_TRUE(Present("derived.dat"));
    EXPECT_TRUE(fs::exists(elsewhere / "outside.dat"));
    fs::remove_all(dir / "lsr");
  }
}

}  // namespace
}  // namespace sq
