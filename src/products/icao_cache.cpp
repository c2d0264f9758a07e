/*
 * Keeps an append-only text file of place and identifier pairs, searched and listed by reading it
 * whole on each call. IcaoCacheAdd and IcaoCacheContains both pass their texts through OneField,
 * so stored and sought keys have the same form.
 */
#include "products/icao_cache.h"

#include <cstdio>
#include <memory>

#include "foundations/globals.h"
#include "foundations/parse.h"

namespace sq {

namespace {

constexpr const char* CacheFileName = "icaocache.dat";

// The lines of the file; none when it does not exist.
std::vector<std::string> CacheLines() {
  std::vector<std::string> lines;
  TTextFile file;
  if (!AssignTextFileIfExists(file, IcaoCacheFile(), false))
    return lines;
  for (std::string line; file.ReadLine(line);)
    lines.push_back(line);
  return lines;
}

std::string OneField(const std::string& Text) {
  std::string field = UpperCase(Text);
  for (char& c : field)
    if (c == '|' || c == '\r' || c == '\n')
      c = ' ';
  return field;
}

}  // namespace

std::string IcaoCacheFile() { return PerMachineDataFolder() + CacheFileName; }

bool IcaoCacheContains(const std::string& Key) {
  // The key as IcaoCacheAdd would store it, so a place once added is always found again.
  const std::string key = OneField(Key);
  // An empty key would otherwise match the first line, since find gives position 0 for it.
  if (key.empty())
    return false;
  for (const std::string& line : CacheLines())
    if (line.find(key) != std::string::npos)
      return true;
  return false;
}

std::vector<std::string> IcaoCacheKeys() {
  std::vector<std::string> keys;
  for (const std::string& line : CacheLines()) {
    const std::size_t bar = line.find('|');
    // The empty entry keeps the result in step with the file's lines.
    keys.push_back(bar == std::string::npos ? std::string() : ProperCase(line.substr(0, bar)));
  }
  return keys;
}

void IcaoCacheAdd(const std::string& Key, const std::string& Value) {
  const std::string line = OneField(Key) + "|" + OneField(Value) + "\r\n";
  // Binary append keeps the CR LF as written, and the holder closes the file on the throwing path
  // too.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(IcaoCacheFile().c_str(), "ab"), std::fclose);
  // Flushing here brings a failed disk write to light, because the result of the later fclose is
  // dropped.
  if (!file || std::fwrite(line.data(), 1, line.size(), file.get()) != line.size() ||
      std::fflush(file.get()) != 0)
    throw EInOutError("Cannot write the file: " + IcaoCacheFile());
}

}  // namespace sq
