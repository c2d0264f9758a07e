#pragma once
// Passwords kept in the user's files are stored encrypted (AES-256-GCM) with a key of this user's
// own: 32 random bytes in a file of the per-machine data folder that only its owner may read or
// write (mode 0600), made on first use. The stored form is "enc1:" and base64 text, which holds
// no "|", CR or LF.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace sq {

class EPasswordProtection : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The key file in the per-machine data folder.
std::filesystem::path PasswordKeyFile();

// The stored form of Password under the key in KeyFile (made when missing; made owner-only when
// others may read it). Raises EPasswordProtection when the key cannot be made or read, or when
// the file there cannot be used as a key (another owner, too short): it is never replaced, as
// every password stored under it would be lost.
std::string ProtectPassword(const std::string& Password,
                            const std::filesystem::path& KeyFile = PasswordKeyFile());

// Whether Field is in the stored form (whichever key it was made with).
bool IsProtectedPassword(const std::string& Field);

// The password of a stored field. A field that is not in the stored form, or that this user's
// key does not open, is taken as the password itself (files written before protection).
// Raises EPasswordProtection for a key file that cannot be used, as ProtectPassword does.
std::string UnprotectPassword(const std::string& Field,
                              const std::filesystem::path& KeyFile = PasswordKeyFile());

}  // namespace sq
