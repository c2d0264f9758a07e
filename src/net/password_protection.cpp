/*
 * Seals a password with AES-256-GCM for storage as text and opens it again. ProtectPassword gets
 * the key through MakeKey, which reads the key file or creates it, then joins nonce, ciphertext
 * and tag into one buffer and writes that as base64 behind a prefix. UnprotectPassword takes the
 * same buffer apart but calls ReadKey directly, so opening a field never creates a key. Both
 * directions depend on the same byte layout and sizes, so a change to one needs the matching
 * change in the other. An unusable key file raises an exception, while a field that does not open
 * comes back unchanged.
 */
#include "net/password_protection.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <vector>

#include "foundations/globals.h"

namespace sq {

namespace {

constexpr const char* StoredPrefix = "enc1:";
constexpr std::size_t KeySize = 32;
// 12 bytes is the nonce length that OpenSSL's GCM uses by default, which is why neither direction
// sets a length on the cipher context.
constexpr std::size_t NonceSize = 12;
constexpr std::size_t TagSize = 16;

using TKey = std::array<unsigned char, KeySize>;
using TCipher = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The key in KeyFile: nothing when there is no such file, EPasswordProtection when there is one
// that cannot be used. A key others may read is made owner-only before it is used: the
// passwords already stored under it stay readable.
std::optional<TKey> ReadKey(const std::filesystem::path& KeyFile) {
  // O_NOFOLLOW makes a symbolic link at this path fail with an error other than ENOENT, so it is
  // refused below instead of counting as a missing key.
  const int fd = ::open(KeyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT)
    return std::nullopt;
  // Closes the descriptor before it builds the exception, so each refusal after a successful open
  // leaves no descriptor behind. It returns the exception and leaves the throw to the caller.
  const auto refuse = [&](const std::string& Reason) {
    if (fd >= 0)
      ::close(fd);
    return EPasswordProtection("The password key " + KeyFile.string() + " " + Reason +
                               "; it is left as it is and no password is stored with it");
  };
  if (fd < 0)
    throw refuse("cannot be opened");
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    throw refuse("is not a regular file");
  if (info.st_uid != ::getuid())
    throw refuse("belongs to another user");
  // The mask 077 picks the group and other bits: 0644 gives 044 and leads to fchmod, 0600 gives 0
  // and skips it. Working on the open descriptor keeps the checks, the mode change and the read on
  // one file.
  if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)
    throw refuse("may be read by others and cannot be made owner-only");
  TKey key{};
  if (::read(fd, key.data(), KeySize) != static_cast<ssize_t>(KeySize))
    throw refuse("is shorter than a key");
  ::close(fd);
  return key;
}

TKey MakeKey(const std::filesystem::path& KeyFile) {
  if (const std::optional<TKey> existing = ReadKey(KeyFile))
    return *existing;
  TKey key{};
  std::error_code error;
  // A failure here is not examined: without the folder the open below fails, and that raises the
  // exception.
  std::filesystem::create_directories(KeyFile.parent_path(), error);
  if (RAND_bytes(key.data(), KeySize) != 1)
    throw EPasswordProtection("No random bytes for a password key");
  const int fd =
      ::open(KeyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  const bool written = fd >= 0 && ::write(fd, key.data(), KeySize) == static_cast<ssize_t>(KeySize);
  if (fd >= 0)
    ::close(fd);
  if (!written)
    throw EPasswordProtection("Cannot write the password key " + KeyFile.string());
  return key;
}

std::string Base64(const std::vector<unsigned char>& Bytes) {
  // Four characters for every three bytes begun: 31 bytes give 4 * 11 = 44. EVP_EncodeBlock also
  // writes a closing NUL, which falls on the string's own terminator.
  std::string text(4 * ((Bytes.size() + 2) / 3), '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), Bytes.data(),
                                     static_cast<int>(Bytes.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::optional<std::vector<unsigned char>> FromBase64(const std::string& Text) {
  if (Text.empty() || Text.size() % 4 != 0)
    return std::nullopt;
  std::vector<unsigned char> bytes(Text.size() / 4 * 3);
  const int length =
      EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(Text.data()),
                      static_cast<int>(Text.size()));
  if (length < 0)
    return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded zero bytes, so these have to be cut off. For 28
  // sealed bytes the text has 40 characters ending in two "=", the decoder reports 30, and 30 - 2
  // restores 28.
  std::size_t padding = 0;
  for (std::size_t i = Text.size(); i > 0 && Text[i - 1] == '='; --i)
    ++padding;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

TCipher NewCipher() {
  TCipher cipher(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!cipher)
    throw EPasswordProtection("No cipher context");
  return cipher;
}

}  // namespace

std::filesystem::path PasswordKeyFile() {
  return std::filesystem::path(PerMachineDataFolder()) / "password.key";
}

std::string ProtectPassword(const std::string& Password, const std::filesystem::path& KeyFile) {
  const TKey key = MakeKey(KeyFile);
  // Layout: 12 bytes of nonce, the ciphertext, 16 bytes of tag. GCM ciphertext is as long as its
  // plaintext, so a three-letter password takes 31 bytes.
  std::vector<unsigned char> sealed(NonceSize + Password.size() + TagSize);
  // A new nonce for each call, because GCM must not use one twice under the same key. The same
  // password therefore gets a different stored text each time.
  if (RAND_bytes(sealed.data(), NonceSize) != 1)
    throw EPasswordProtection("No random bytes for a password");
  TCipher cipher = NewCipher();
  int length = 0;
  // The order matters: the tag can be fetched only after the final step, and && stops at the first
  // call that fails.
  const bool ok =
      EVP_EncryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()) ==
          1 &&
      EVP_EncryptUpdate(cipher.get(), sealed.data() + NonceSize, &length,
                        reinterpret_cast<const unsigned char*>(Password.data()),
                        static_cast<int>(Password.size())) == 1 &&
      EVP_EncryptFinal_ex(cipher.get(), sealed.data() + NonceSize + length, &length) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, TagSize,
                          sealed.data() + NonceSize + Password.size()) == 1;
  if (!ok)
    throw EPasswordProtection("Cannot encrypt the password");
  return StoredPrefix + Base64(sealed);
}

bool IsProtectedPassword(const std::string& Field) { return Field.starts_with(StoredPrefix); }

std::string UnprotectPassword(const std::string& Field, const std::filesystem::path& KeyFile) {
  if (!IsProtectedPassword(Field))
    return Field;
  const std::optional<TKey> key = ReadKey(KeyFile);
  if (!key)
    return Field;
  const auto sealed = FromBase64(Field.substr(std::string_view(StoredPrefix).size()));
  // 28 bytes, nonce plus tag, is the least that can be valid and stands for an empty password. The
  // check also keeps the subtraction below from wrapping.
  if (!sealed || sealed->size() < NonceSize + TagSize)
    return Field;
  const std::size_t textSize = sealed->size() - NonceSize - TagSize;
  std::string password(textSize, '\0');
  // A copy, since sealed is const and the control call takes a pointer to writable memory.
  std::vector<unsigned char> tag(sealed->end() - TagSize, sealed->end());
  TCipher cipher = NewCipher();
  int length = 0;
  const bool ok =
      EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, key->data(), sealed->data()) ==
          1 &&
      EVP_DecryptUpdate(cipher.get(), reinterpret_cast<unsigned char*>(password.data()), &length,
                        sealed->data() + NonceSize, static_cast<int>(textSize)) == 1 &&
      EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(cipher.get(), reinterpret_cast<unsigned char*>(password.data()) + length,
                          &length) == 1;
  // Decryption fills password before the final step compares the tag, so the text may be used only
  // when that step succeeded. A wrong key or altered bytes give back the field.
  return ok ? password : Field;
}

}  // namespace sq
