// FTP upload settings files and uploads to a local FTP server started by the test.

#include "tools/upload.h"

#include "foundations/globals.h"
#include "net/password_protection.h"
#include "support/files.h"
#include "support/ftp_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using sqtest::ReadWhole;

// Every test keeps its per-machine folder (and so its password key) in its own folder.
class UploadTest : public ::testing::Test {
protected:
  // The variable has to be set before the first save or read, since the key file is looked up
  // through it. TearDown clears it while the folder still exists.
  void SetUp() override { setenv("STORMQUILL_DATA", (dir / "data").c_str(), 1); }
  void TearDown() override { unsetenv("STORMQUILL_DATA"); }

  sqtest::TempDir dir;
  // The default password holds a bar, the character that divides the fields of a settings file.
  // Tests that are not about this put a plainer one in its place.
  sq::TUploadSettings settings{"ftp.example.org", "pub/maps", "mapper", "s3cret|word", "map.png"};
};

TEST_F(UploadTest, SavedFileHoldsOneLineWithoutThePasswordAndReadsBack) {
  settings.Password = "s3cret-word";
  const fs::path file = dir / "site.qzupload";
  sq::SaveUploadSettings(file, settings);
  const std::string text = ReadWhole(file);
  // Five fields need four bars, so a fifth would mean that the protected password had brought one
  // in. The first line break found must also be the last two bytes, which proves there is a single
  // line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 4);
  EXPECT_TRUE(text.ends_with("\r\n"));
  EXPECT_EQ(text.find("\r\n"), text.size() - 2);
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_EQ(sq::ReadUploadSettings(file), settings);
  struct stat key {};
  // Saving has created the key file as a side effect. The mask drops the file type bits from
  // st_mode and leaves the permissions, which must be read and write for the owner alone.
  ASSERT_EQ(stat(sq::PasswordKeyFile().c_str(), &key), 0);
  EXPECT_EQ(key.st_mode & 0777, 0600u);
}

TEST_F(UploadTest, FieldsThatWouldSplitTheLineAreRefused) {
  settings.User = "map|per";
  EXPECT_THROW(sq::SaveUploadSettings(dir / "bad.qzupload", settings), sq::EInOutError);
  // Each field is put right before the next is spoiled, so every refusal has one cause. A line
  // break in the password is refused even though the password is stored protected.
  settings.User = "mapper";
  settings.Password = "line\nbreak";
  EXPECT_THROW(sq::SaveUploadSettings(dir / "bad.qzupload", settings), sq::EInOutError);
  settings.Password = "fine";
  settings.RemoteName = "map\r\n.png";
  EXPECT_THROW(sq::SaveUploadSettings(dir / "bad.qzupload", settings), sq::EInOutError);
  // The refusal has to come before the file is opened for writing, or a failed save would leave an
  // empty or partial file behind.
  EXPECT_FALSE(fs::exists(dir / "bad.qzupload"));
}

// The stored password is protected text without "|": a password may hold one.
TEST_F(UploadTest, APasswordWithABarIsStoredProtectedAndReadsBack) {
  const fs::path file = dir / "site.qzupload";
  sq::SaveUploadSettings(file, settings);
  const std::string text = ReadWhole(file);
  EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 4);
  // "word" is the part behind the bar. Finding it would show that the password had been written as
  // it is and had spilled into the next field.
  EXPECT_EQ(text.find("word"), std::string::npos);
  EXPECT_EQ(sq::ReadUploadSettings(file), settings);
}

TEST_F(UploadTest, PlainPasswordOfAnOlderFileIsStillRead) {
  // The fourth field here is not protected text, and it is taken as the password itself instead of
  // being refused.
  std::ofstream(dir / "old.qzupload", std::ios::binary) << "host|dir|user|plainpass|out.gif\r\n";
  const auto read = sq::ReadUploadSettings(dir / "old.qzupload");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Password, "plainpass");
  EXPECT_EQ(read->RemoteName, "out.gif");
}

TEST_F(UploadTest, PasswordProtectedForAnotherKeyIsNotOpened) {
  const std::string field = sq::ProtectPassword("secret", dir / "other.key");
  EXPECT_NE(field, "secret");
  EXPECT_EQ(sq::UnprotectPassword(field, dir / "other.key"), "secret");
  // With the wrong key the field comes back unchanged and nothing is thrown, so a caller can only
  // tell by comparing the result with what it passed in.
  EXPECT_EQ(sq::UnprotectPassword(field, dir / "mine.key"), field);
}

TEST_F(UploadTest, AKeyOthersMayReadIsMadeOwnerOnlyAndKeepsItsPasswords) {
  settings.Password = "s3cret-word";
  const fs::path file = dir / "site.qzupload";
  sq::SaveUploadSettings(file, settings);
  // The key's bytes are kept from before its mode is widened. Reading must narrow the mode to 0600
  // again and leave the bytes alone, because a new key could not open the password already in the
  // file.
  const std::string key = ReadWhole(sq::PasswordKeyFile());
  fs::permissions(sq::PasswordKeyFile(), fs::perms(0644));
  EXPECT_EQ(sq::ReadUploadSettings(file), settings);
  EXPECT_EQ(ReadWhole(sq::PasswordKeyFile()), key);
  EXPECT_EQ(fs::status(sq::PasswordKeyFile()).permissions(), fs::perms(0600));
}

// A key file that cannot be used is reported and left in place, never replaced: a new key would
// lose every password stored under the old one.
TEST_F(UploadTest, AKeyFileThatCannotBeUsedIsReportedAndLeftAlone) {
  // Spoil damages the key file at the given path, and Reason is a part of the message that the
  // next save must then give.
  struct Case {
    const char* Name;
    std::function<void(const fs::path&)> Spoil;
    const char* Reason;
  };
  // The ASSERT inside the second lambda returns from that lambda only. If chown fails, the failure
  // is recorded and the loop below still runs on with an unspoiled key.
  const Case cases[] = {
      {"short", [](const fs::path& key) { fs::resize_file(key, 5); }, "shorter than a key"},
      {"another owner", [](const fs::path& key) { ASSERT_EQ(chown(key.c_str(), 65534, 65534), 0); },
       "belongs to another user"},
      {"a folder",
       [](const fs::path& key) {
         fs::remove(key);
         fs::create_directory(key);
       },
       "not a regular file"}};
  settings.Password = "s3cret-word";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (std::string(c.Name) == "another owner" && getuid() != 0)
      continue;  // only root can give a file away
    const fs::path file = dir / (std::string(c.Name) + ".qzupload");
    // This save makes a fresh key and a good settings file, which the checks below compare against
    // once the key is spoiled.
    sq::SaveUploadSettings(file, settings);
    const std::string saved = ReadWhole(file);
    c.Spoil(sq::PasswordKeyFile());
    // The type is noted after the spoiling and before the failing calls. symlink_status does not
    // follow links, so a link put in place of the key would show as a change too.
    const auto status = fs::symlink_status(sq::PasswordKeyFile());
    try {
      sq::SaveUploadSettings(file, settings);
      // ADD_FAILURE records the failure without leaving the function, so the remaining checks of
      // this case still run.
      ADD_FAILURE() << "saved with a key that cannot be used";
    } catch (const sq::EInOutError& error) {
      EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << error.what();
    }
    EXPECT_THROW(sq::ReadUploadSettings(file), sq::EInOutError);
    // The failed save must not have touched the settings file that was already there, as it holds
    // the only copy of the password.
    EXPECT_EQ(ReadWhole(file), saved);
    EXPECT_EQ(fs::symlink_status(sq::PasswordKeyFile()).type(), status.type());
    // remove_all also copes with the case that turned the key into a folder. Without this step the
    // next case would start with an unusable key and its first save would throw.
    fs::remove_all(sq::PasswordKeyFile());
  }
}

// Four fields instead of five, or no file at all, give an empty result. An exception is kept for
// trouble such as an unusable key.
TEST_F(UploadTest, FileWithFewerThanFiveFieldsIsNoSettingsFile) {
  std::ofstream(dir / "short.qzupload", std::ios::binary) << "host|dir|user|pass\r\n";
  EXPECT_FALSE(sq::ReadUploadSettings(dir / "short.qzupload").has_value());
  EXPECT_FALSE(sq::ReadUploadSettings(dir / "absent.qzupload").has_value());
}

struct ProgressCase {
  int event;
  std::int64_t sent, total;
  const char* line;  // empty: no line
};

class UploadProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(UploadProgressTest, EverySeventhEventReportsTheShareSent) {
  const ProgressCase& c = GetParam();
  const auto line = sq::UploadProgressLine(c.event, c.sent, c.total);
  // value_or turns a missing line into "", so the table can use an empty string for "nothing
  // reported".
  EXPECT_EQ(line.value_or(""), c.line);
}

// Events 0, 7, 14 and so on report, while event 1 does not. 458752 of 1000000 is 45.88% and shows
// as 46%, 12.5% becomes 12% and 62.5% becomes 62%. A total of 0 counts as finished, which also
// avoids dividing by zero.
INSTANTIATE_TEST_SUITE_P(Events, UploadProgressTest,
                         ::testing::Values(ProgressCase{0, 0, 1000000, "Progress: 0%"},
                                           ProgressCase{1, 65536, 1000000, ""},
                                           ProgressCase{7, 458752, 1000000, "Progress: 46%"},
                                           ProgressCase{14, 1000000, 1000000, "Progress: 100%"},
                                           // Halves go to the even neighbour.
                                           ProgressCase{21, 125, 1000, "Progress: 12%"},
                                           ProgressCase{28, 625, 1000, "Progress: 62%"},
                                           ProgressCase{0, 0, 0, "Progress: 100%"}));

class FtpUploadTest : public UploadTest {
protected:
  void SetUp() override {
    // The base SetUp comes first because it points the key file into the test's own folder, and
    // the tests save settings afterwards.
    UploadTest::SetUp();
    // The remote folder has to exist beforehand: an upload into a missing one fails, as the last
    // test here shows.
    fs::create_directories(served / "pub/maps");
    // When the server has no host this assertion ends SetUp, and the test body is then not run.
    ASSERT_FALSE(server.host().empty()) << "python3-pyftpdlib is needed";
    settings = {server.host(), "pub/maps", "mapper", "s3cret", "map.png"};
  }
  // Uploads as a command-line job does (its status is its console) or as the window does.
  std::vector<std::string> Upload(const fs::path& local, bool CommandLineJob = true) {
    std::vector<std::string> lines;
    const sq::TUploadStatus status = [&](const std::string& line) { lines.push_back(line); };
    // The last argument receives the job's progress and closing lines. An empty function there
    // stands for an upload started from the window, while the third argument gets the general
    // messages either way.
    outcome = sq::UploadRenderedOutput((dir / "site.qzupload").string(), local.string(), status,
                                       [] { return true; },
                                       CommandLineJob ? status : sq::TUploadStatus());
    return lines;
  }

  // Declared before the server, which takes this folder's path when it is constructed. Members are
  // destroyed in reverse order, so the server goes before its folder does.
  sqtest::TempDir served;
  sqtest::FtpServer server{served.path(), "mapper", "s3cret"};
  sq::TUploadOutcome outcome = sq::TUploadOutcome::Failed;
};

TEST_F(FtpUploadTest, FileArrivesUnderTheRemoteNameAndTheLocalCopyGoes) {
  sq::SaveUploadSettings(dir / "site.qzupload", settings);
  const fs::path local = dir / "site.qzuploadtemp";
  std::ofstream(local, std::ios::binary) << std::string(1000000, 'x');
  const auto lines = Upload(local);
  EXPECT_EQ(outcome, sq::TUploadOutcome::Uploaded);
  EXPECT_EQ(fs::file_size(served / "pub/maps/map.png"), 1000000u);
  EXPECT_FALSE(fs::exists(local));
  // Guards the indexing below. Six lines also mean that the closing message is a different line
  // from the first progress report.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "*.qzupload file detected in output path. Reading FTP settings...");
  EXPECT_EQ(lines[1], "Testing FTP Connection...");
  EXPECT_EQ(lines[2], "FTP connection sucessful");
  EXPECT_EQ(lines[3], "Uploading graphic to web server by means of FTP...");
  // rfind with position 0 can only match at the start, so this tests for a prefix without
  // searching the rest of the line.
  EXPECT_EQ(lines[4].rfind("Progress: ", 0), 0u);
  EXPECT_EQ(lines.back(), "Graphic successfully rendered and uploaded. Closing...");
}

// An upload that no command-line job started reports neither progress nor end, and leaves the
// file it uploaded.
TEST_F(FtpUploadTest, AnUploadOutsideAJobKeepsItsFileAndReportsNoProgress) {
  sq::SaveUploadSettings(dir / "site.qzupload", settings);
  const fs::path local = dir / "site.qzuploadtemp";
  std::ofstream(local, std::ios::binary) << std::string(100000, 'x');
  const auto lines = Upload(local, false);
  EXPECT_EQ(outcome, sq::TUploadOutcome::Uploaded);
  EXPECT_EQ(fs::file_size(served / "pub/maps/map.png"), 100000u);
  EXPECT_TRUE(fs::exists(local));
  // Has to be an ASSERT, since back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Uploading graphic to web server by means of FTP...");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.starts_with("Progress: "); }),
            0);
}

TEST_F(FtpUploadTest, EmptyFileUploads) {
  sq::SaveUploadSettings(dir / "site.qzupload", settings);
  const fs::path local = dir / "empty";
  // Opening the stream is enough to create the file, and the temporary closes it at the end of the
  // statement.
  std::ofstream(local, std::ios::binary).flush();
  Upload(local);
  EXPECT_EQ(outcome, sq::TUploadOutcome::Uploaded);
  // file_size throws if the file is absent, so this also proves that an empty file was really
  // created on the server.
  EXPECT_EQ(fs::file_size(served / "pub/maps/map.png"), 0u);
}

TEST_F(FtpUploadTest, WrongPasswordFailsTheTestAndKeepsTheFile) {
  settings.Password = "wrong";
  sq::SaveUploadSettings(dir / "site.qzupload", settings);
  const fs::path local = dir / "kept";
  std::ofstream(local, std::ios::binary) << "data";
  const auto lines = Upload(local);
  // A refused login is found by the connection test, before any transfer, and has its own outcome
  // apart from Failed.
  EXPECT_EQ(outcome, sq::TUploadOutcome::ConnectionFailed);
  EXPECT_EQ(lines.back(), "FTP connection failed. Closing...");
  EXPECT_TRUE(fs::exists(local));
  EXPECT_FALSE(fs::exists(served / "pub/maps/map.png"));
}

TEST_F(FtpUploadTest, MissingFolderOnTheServerFailsWithAMessage) {
  settings.Directory = "no/such/folder";
  sq::SaveUploadSettings(dir / "site.qzupload", settings);
  const fs::path local = dir / "kept";
  std::ofstream(local, std::ios::binary) << "data";
  const auto lines = Upload(local);
  // The login is good here, so the connection test passes and the error comes from the transfer.
  // Only the start of the message is compared, and the local file stays for another attempt.
  EXPECT_EQ(outcome, sq::TUploadOutcome::Failed);
  EXPECT_EQ(lines.back().rfind("Error: FTP upload failed", 0), 0u) << lines.back();
  EXPECT_TRUE(fs::exists(local));
}

}  // namespace
