#pragma once
// The ICAO station cache: the per-machine history of the places looked up in the local weather
// window, one "PLACE|ICAO" line each (upper case, CR LF), in the data folder's "icaocache.dat".
// The file only grows; nothing reads the identifiers back. Each call opens the file again.

#include <string>
#include <vector>

namespace sq {

// The cache file in the per-machine data folder.
std::string IcaoCacheFile();

// True when some line contains the upper-cased key anywhere (place or identifier), with "|" and
// line breaks in the key read as blanks as IcaoCacheAdd stores them; false for an empty key or a
// missing file.
bool IcaoCacheContains(const std::string& Key);

// The place of every line in file order, in proper case ("BOSTON, MA" gives "Boston, Ma"); a
// line without "|" gives an empty entry; empty when the file does not exist.
std::vector<std::string> IcaoCacheKeys();

// Appends Key + "|" + Value in upper case, creating the file. Line breaks and "|" inside either
// text become blanks, so one call always adds exactly one well-formed line. EInOutError when the
// file cannot be written.
void IcaoCacheAdd(const std::string& Key, const std::string& Value);

}  // namespace sq
