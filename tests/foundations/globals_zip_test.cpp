/*
 * Builds small archives with libzip and checks what UnzipFiles leaves on disk, which first name it
 * reports and when it raises EInOutError. The fixture gives each test its own temporary folder
 * with the archive next to the target, so a listing of the parent also reveals files that landed
 * outside or were left behind. The target folder is not created beforehand; tests that need
 * earlier content make it themselves.
 */
#include "foundations/globals.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "support/temp_dir.h"

namespace sq {
namespace {

namespace fs = std::filesystem;

// Writes a zip archive holding the given entries (name, content), in that order.
void MakeZip(const fs::path& path,
             const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, content] : entries) {
    // The last argument 0 leaves the buffer with the caller. libzip reads it as late as zip_close,
    // so the entries must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    ASSERT_NE(source, nullptr);
    // A name that ends in a slash becomes a folder, which takes no source, so the source has to be
    // freed here. On success zip_file_add takes over its source, and freeing that one too would be
    // a double free.
    if (!name.empty() && name.back() == '/') {
      zip_source_free(source);
      ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_RAW), 0);
    } else {
      ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW), 0) << name;
    }
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// Lists paths relative to the folder, with subfolders as entries of their own, so even a stray
// empty folder shows up. The set makes the order of the directory irrelevant. A missing folder
// throws.
std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

// A file that can't be opened reads as empty text.
std::string Content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class UnzipFilesTest : public ::testing::Test {
protected:
  // Must stay the first member: archive and target are built from it, and members are initialised
  // in the order of their declaration.
  sqtest::TempDir dir;
  fs::path archive = dir / "a.zip";
  fs::path target = dir / "out";
  // A value that no test expects, so a check for the empty name proves that UnzipFiles cleared it.
  std::string firstName = "stale";
};

// The filter is a list of patterns parted by bars and ignores letter case, so X_PTS.DBF passes
// "*pts.dbf". Folder parts are dropped: sub/al092023_pgn.shp lands directly in the target.
TEST_F(UnzipFilesTest, ExtractsMatchingEntriesIntoOneFolder) {
  MakeZip(archive, {{"al092023_pts.dbf", "p"},
                    {"sub/al092023_pgn.shp", "g"},
                    {"other.txt", "o"},
                    {"sub/", ""},
                    {"X_PTS.DBF", "upper"}});
  UnzipFiles(archive.string(), target.string(), "*pts.dbf|*pgn*", firstName, false);
  EXPECT_EQ(FilesIn(target),
            (std::set<std::string>{"al092023_pts.dbf", "al092023_pgn.shp", "X_PTS.DBF"}));
  EXPECT_EQ(Content(target / "al092023_pgn.shp"), "g");
  EXPECT_EQ(firstName, "al092023_pts.dbf");
}

// An archive with a single entry gives an empty first name although the file is extracted, so an
// empty name doesn't mean that nothing was written.
TEST_F(UnzipFilesTest, FirstNameOnlyForSeveralEntries) {
  MakeZip(archive, {{"only.dbf", "x"}});
  UnzipFiles(archive.string(), target.string(), "*", firstName, false);
  EXPECT_EQ(firstName, "");
  EXPECT_EQ(FilesIn(target), (std::set<std::string>{"only.dbf"}));
}

TEST_F(UnzipFilesTest, QuestionMarkMatchesOneCharacter) {
  MakeZip(archive, {{"a1.txt", "1"}, {"a12.txt", "12"}});
  UnzipFiles(archive.string(), target.string(), "a?.txt", firstName, false);
  EXPECT_EQ(FilesIn(target), (std::set<std::string>{"a1.txt"}));
}

// The names try parent steps, an absolute path, and the Windows forms with backslash and drive
// letter. Such entries are skipped without an error, and good.txt still comes out.
TEST_F(UnzipFilesTest, RefusesEntriesThatWouldLeaveTheFolder) {
  MakeZip(archive, {{"../evil", "e"},
                    {"/abs/evil2", "e"},
                    {"sub/../../evil3", "e"},
                    {"..\\evil4", "e"},
                    {"C:\\evil5", "e"},
                    {"good.txt", "g"}});
  UnzipFiles(archive.string(), target.string(), "*", firstName, false);
  EXPECT_EQ(FilesIn(target), (std::set<std::string>{"good.txt"}));
  // "../evil" would land one level above the target, which only a listing of the parent shows.
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"a.zip", "out", "out/good.txt"}));
  EXPECT_EQ(firstName, "");
}

// The same folder is used twice: without the flag old.txt stays beside new.txt, with it both are
// gone before two.txt arrives.
TEST_F(UnzipFilesTest, WipeFirstEmptiesTheFolder) {
  fs::create_directories(target);
  std::ofstream(target / "old.txt") << "old";
  MakeZip(archive, {{"new.txt", "n"}, {"two.txt", "t"}});
  UnzipFiles(archive.string(), target.string(), "new.txt", firstName, false);
  EXPECT_EQ(FilesIn(target), (std::set<std::string>{"old.txt", "new.txt"}));
  UnzipFiles(archive.string(), target.string(), "two.txt", firstName, true);
  EXPECT_EQ(FilesIn(target), (std::set<std::string>{"two.txt"}));
}

// A missing archive is no error. The name is cleared, and no target folder is made even though the
// call asks for a wipe.
TEST_F(UnzipFilesTest, MissingArchiveDoesNothing) {
  UnzipFiles((dir / "missing.zip").string(), target.string(), "*", firstName, true);
  EXPECT_EQ(firstName, "");
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(UnzipFilesTest, DamagedArchiveRaises) {
  // The bytes begin with the signature of a local file header, but there is no central directory,
  // without which libzip can't open an archive.
  std::ofstream(archive, std::ios::binary) << "PK\x03\x04 this is not really a zip archive";
  EXPECT_THROW(UnzipFiles(archive.string(), target.string(), "*", firstName, false), EInOutError);
}

// A folder already bears the name of the first entry, so the file can't take its place. b.txt,
// which comes later in the archive, must not appear either.
TEST_F(UnzipFilesTest, EntryThatCannotBeWrittenRaises) {
  fs::create_directories(target / "taken.txt");
  MakeZip(archive, {{"taken.txt", "t"}, {"b.txt", "b"}});
  EXPECT_THROW(UnzipFiles(archive.string(), target.string(), "*", firstName, false), EInOutError);
  EXPECT_EQ(FilesIn(target), (std::set<std::string>{"taken.txt"}));
}

// An archive beyond a limit leaves the folder as it was, even when asked to empty it first, and
// leaves nothing of itself anywhere (no partial file, no staging folder).
TEST_F(UnzipFilesTest, AnArchiveBeyondALimitLeavesTheFolderAsItWas) {
  MakeZip(archive, {{"small.txt", "s"}, {"big.txt", std::string(100000, 'z')}});
  // Each object tightens one limit and leaves the rest as constructed: big.txt with its 100000
  // bytes is above 1000 for an entry and above 50000 in total, and two entries are more than one.
  TUnzipLimits entry, total, count;
  entry.MaxEntryBytes = 1000;
  total.MaxTotalBytes = 50000;
  count.MaxEntries = 1;
  for (const TUnzipLimits& limits : {entry, total, count})
    for (const bool wipeFirst : {false, true}) {
      // Three limits with two wipe settings make six rounds on one folder. An existing folder is
      // accepted here, and kept.txt is written anew for each round.
      fs::create_directories(target);
      std::ofstream(target / "kept.txt") << "k";
      EXPECT_THROW(UnzipFiles(archive.string(), target.string(), "*", firstName, wipeFirst, limits),
                   EInOutError);
      EXPECT_EQ(FilesIn(target), (std::set<std::string>{"kept.txt"})) << wipeFirst;
      EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"a.zip", "out", "out/kept.txt"}));
    }
}

// A bomb: a small archive whose entry expands beyond the limit is refused before any of it is
// written.
TEST_F(UnzipFilesTest, AnEntryThatExpandsBeyondTheLimitIsRefused) {
  // 16 MiB of zeros deflate to well under the 1 MiB checked next, while the entry unpacked is
  // sixteen times the limit set below.
  MakeZip(archive, {{"bomb.dbf", std::string(std::size_t(16) << 20, '\0')}});
  EXPECT_LT(fs::file_size(archive), 1u << 20);
  TUnzipLimits limits;
  limits.MaxEntryBytes = 1 << 20;
  EXPECT_THROW(UnzipFiles(archive.string(), target.string(), "*", firstName, true, limits),
               EInOutError);
  // The folder did not exist before the call, so a refusal must not create it.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(FilesIn(dir.path()), (std::set<std::string>{"a.zip"}));
}

}  // namespace
}  // namespace sq
