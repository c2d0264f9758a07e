// The surface-observation account setting: its default, a file a user wrote, and a stored form
// this user's key does not open.

#include "models/station_account.h"

#include "foundations/globals.h"
#include "net/password_protection.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sq {
namespace {

// Each test gets a fresh temporary directory that also holds the account file, so nothing carries
// over between tests. The file member takes its path from dir, so dir has to be declared first.
class StationAccountTest : public ::testing::Test {
protected:
  // The final 1 replaces a value already in the environment, so a setting from the developer's own
  // shell does not reach the test.
  void SetUp() override { setenv("STORMQUILL_DATA", dir.path().c_str(), 1); }
  void TearDown() override { unsetenv("STORMQUILL_DATA"); }

  sqtest::TempDir dir;
  std::filesystem::path file = dir / "station_account.dat";
};

// The first reading has to create the file and the second has to decrypt what the first one
// stored, so the pair checks both directions.
TEST_F(StationAccountTest, AMissingFileGivesThePublicAccountAndStoresItEncrypted) {
  EXPECT_EQ(ReadStationAccount(file), (TStationAccount{"public_madis_public", "kwdnrt"}));
  const std::string text = sqtest::ReadWhole(file);
  EXPECT_TRUE(text.starts_with("public_madis_public|")) << text;
  EXPECT_EQ(text.find("kwdnrt"), std::string::npos);
  EXPECT_EQ(ReadStationAccount(file), (TStationAccount{"public_madis_public", "kwdnrt"}));
}

TEST_F(StationAccountTest, APasswordWrittenInClearIsEncryptedOnItsFirstReading) {
  // The name ends at the first bar and later bars belong to the password, so this line reads as
  // "observer" and "pass|word". The line end is not part of the password.
  std::ofstream(file, std::ios::binary) << "observer|pass|word\r\n";
  EXPECT_EQ(ReadStationAccount(file), (TStationAccount{"observer", "pass|word"}));
  const std::string text = sqtest::ReadWhole(file);
  EXPECT_EQ(text.find("pass"), std::string::npos) << text;
  EXPECT_EQ(ReadStationAccount(file), (TStationAccount{"observer", "pass|word"}));
}

TEST_F(StationAccountTest, AStoredPasswordOfAnotherKeyLeavesTheDefaultAndTheFile) {
  // Protecting the password with a separate key file gives a well-formed line that the key used by
  // ReadStationAccount does not open.
  const std::string other = "observer|" + ProtectPassword("secret", dir / "other.key") + "\r\n";
  std::ofstream(file, std::ios::binary) << other;
  EXPECT_EQ(ReadStationAccount(file), TStationAccount{});
  // The file must stay byte for byte as it was; storing the default here would destroy a password
  // that its own key can still open.
  EXPECT_EQ(sqtest::ReadWhole(file), other);
}

// A bar separates the name from the password and a line break ends the entry, so either in the
// wrong field would read back as something else. The refusal comes before the file is created.
TEST_F(StationAccountTest, ANameThatWouldSplitTheLineIsRefused) {
  EXPECT_THROW(SaveStationAccount({"a|b", "x"}, file), EInOutError);
  EXPECT_THROW(SaveStationAccount({"ab", "x\ny"}, file), EInOutError);
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace sq
