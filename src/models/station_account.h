#pragma once
// The account of the surface-observation service that the station plots sign in with: a setting
// of the program, kept in the per-machine data folder ("station_account.dat": one line, the user
// name and the password joined by "|", the password encrypted as the upload settings' password
// is). Its default is the service's public account. The password is never stored in plain text,
// logged or shown.

#include <filesystem>
#include <string>

namespace sq {

struct TStationAccount {
  std::string User = "public_madis_public";
  std::string Password = "kwdnrt";
  bool operator==(const TStationAccount&) const = default;
};

// The account file in the per-machine data folder.
std::filesystem::path StationAccountFile();

// The stored account; the default one when the file is missing or cannot be read, or its line
// holds no "|" or a password this user's key cannot open. The file is then written with the
// account read, the password encrypted: so a missing file gets the default, and a password a
// user wrote in plain text is encrypted. A file that cannot be written is left as it is.
TStationAccount ReadStationAccount(const std::filesystem::path& File = StationAccountFile());

// Writes the one-line file. Raises EInOutError when the user name holds "|" or a line break,
// the password a line break, or the file cannot be written or the password key used.
void SaveStationAccount(const TStationAccount& Account,
                        const std::filesystem::path& File = StationAccountFile());

}  // namespace sq
