#include "models/station_account.h"

#include "foundations/globals.h"
#include "foundations/record_files.h"
#include "net/password_protection.h"

#include <optional>

namespace sq {

std::filesystem::path StationAccountFile() {
  return std::filesystem::path(PerMachineDataFolder()) / "station_account.dat";
}

TStationAccount ReadStationAccount(const std::filesystem::path& File) {
  TStationAccount account;
  bool encrypted = false;
  try {
    if (const std::optional<std::string> text = ReadWholeFile(File)) {
      const std::string line = text->substr(0, text->find_first_of("\r\n"));
      if (const std::size_t bar = line.find('|'); bar != std::string::npos) {
        const std::string field = line.substr(bar + 1);
        const std::string password = UnprotectPassword(field);
        encrypted = IsProtectedPassword(field);
        // A stored form this user's key does not open is no password: the default stands, and
        // the file stays for the key that made it.
        if (encrypted && password == field)
          return {};
        account = {line.substr(0, bar), password};
      }
    }
  } catch (const EInOutError&) {
    return {};
  } catch (const EPasswordProtection&) {
    return {};
  }
  if (!encrypted) {
    try {
      SaveStationAccount(account, File);
    } catch (const EInOutError&) {
      // The account is used all the same; the file stays as it was.
    }
  }
  return account;
}

void SaveStationAccount(const TStationAccount& Account, const std::filesystem::path& File) {
  if (Account.User.find_first_of("|\r\n") != std::string::npos ||
      Account.Password.find_first_of("\r\n") != std::string::npos)
    throw EInOutError("The station account may not hold \"|\" in its name or line breaks");
  std::string password;
  try {
    password = ProtectPassword(Account.Password);
  } catch (const EPasswordProtection& error) {
    throw EInOutError(error.what());
  }
  ReplaceFile(File, Account.User + "|" + password + "\r\n");
}

}  // namespace sq
