/*
 * Reads two kinds of alert data: ParseCapFeed turns an XML feed into advisories, and
 * ParseCountyOutline turns binary records into outline parts. CountyOutlineFileName makes an
 * outline's file name from an area code such as those AreaCodes collects. Input that cannot be
 * read gives an empty or shorter list, not an error.
 */
#include "products/alert_feed.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include <pugixml.hpp>

#include "foundations/globals.h"
#include "foundations/map_data.h"

namespace sq {

namespace {

// "cap:event" gives "event"; a name without a colon comes back whole.
std::string_view LocalName(const char* Name) {
  const std::string_view name(Name);
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The last child element of Node whose local name (namespace prefix ignored) is Name.
pugi::xml_node XmlChildNode(const char* Name, const pugi::xml_node& Node) {
  pugi::xml_node found;
  for (const pugi::xml_node& child : Node.children())
    if (child.type() == pugi::node_element && LocalName(child.name()) == Name)
      found = child;
  return found;
}

// A missing child gives an empty string, since pugixml lets a null node be queried.
std::string XmlChildText(const char* Name, const pugi::xml_node& Node) {
  return Trim(XmlChildNode(Name, Node).text().get());
}

std::vector<std::int32_t> AreaCodes(const pugi::xml_node& Geocode) {
  std::vector<std::int32_t> codes;
  if (!Geocode)
    return codes;
  std::vector<pugi::xml_node> children;
  for (const pugi::xml_node& child : Geocode.children())
    if (child.type() == pugi::node_element)
      children.push_back(child);
  // The codes are taken from the second child element by position, whatever its name; with fewer
  // than two there are none.
  if (children.size() < 2)
    return codes;
  for (const std::string& piece : Explode(" ", children[1].text().get())) {
    int code = 0;
    // Pieces that are not whole numbers are skipped and the rest are kept.
    if (TryStrToInt(Trim(piece), code))
      codes.push_back(code);
  }
  return codes;
}

TWeatherAdvisory ReadEntry(const pugi::xml_node& Entry) {
  TWeatherAdvisory advisory;
  advisory.Summary = XmlChildText("summary", Entry);
  advisory.Event = AdvisoryCodeOf(XmlChildText("event", Entry));
  advisory.Effective = XmlChildText("effective", Entry);
  advisory.Expires = XmlChildText("expires", Entry);
  advisory.AreaDesc = XmlChildText("areaDesc", Entry);
  advisory.Id = XmlChildText("id", Entry);
  advisory.Areas = AreaCodes(XmlChildNode("geocode", Entry));
  return advisory;
}

double LittleEndianDouble(const char* Bytes) {
  std::uint64_t bits = 0;
  // Starts at the highest byte so that byte 0 ends up lowest, whatever the byte order of the
  // machine.
  for (int i = 7; i >= 0; --i)
    bits = (bits << 8) | static_cast<unsigned char>(Bytes[i]);
  return std::bit_cast<double>(bits);
}

}  // namespace

std::vector<TWeatherAdvisory> ParseCapFeed(const std::string& Xml) {
  std::vector<TWeatherAdvisory> advisories;
  pugi::xml_document document;
  if (!document.load_buffer(Xml.data(), Xml.size()))
    return advisories;
  // The first entry, then every element after it.
  pugi::xml_node entry;
  for (pugi::xml_node first = document.document_element().first_child(); first;
       first = first.next_sibling())
    if (first.type() == pugi::node_element && LocalName(first.name()) == "entry") {
      entry = first;
      break;
    }
  for (; entry; entry = entry.next_sibling())
    if (entry.type() == pugi::node_element)
      advisories.push_back(ReadEntry(entry));
  return advisories;
}

std::vector<TCountyOutlinePart> ParseCountyOutline(const std::string& Bytes) {
  constexpr std::size_t RecordSize = 16;
  std::vector<TCountyOutlinePart> parts;
  TCountyOutlinePart part;
  // An incomplete record at the end is ignored: 40 bytes give two records.
  for (std::size_t at = 0; at + RecordSize <= Bytes.size(); at += RecordSize) {
    const double x = LittleEndianDouble(Bytes.data() + at);
    const double y = LittleEndianDouble(Bytes.data() + at + 8);
    if (!std::isfinite(x) || !std::isfinite(y))
      continue;
    // An x that rounds to 0 marks the end of a part, and its y is the primitive type: (-97.2,
    // 32.7) is a vertex, while (0, 5) closes the part with type 5. Types outside 4 to 6 become 0.
    if (std::nearbyint(x) != 0) {
      part.Vertices.push_back({x, y, 0});
      continue;
    }
    const double type = std::nearbyint(y);
    part.PrimitiveType = type >= 4 && type <= 6 ? std::uint8_t(type) : 0;
    parts.push_back(std::move(part));
    // Starts the next part empty after the move. Vertices that no end record follows are not
    // returned.
    part = {};
  }
  return parts;
}

std::string CountyOutlineFileName(std::int32_t AreaCode) {
  std::string digits = std::to_string(AreaCode);
  // Restores a leading zero lost when the code became a number: 1001 gives "01001.wcounty", and
  // 48113 stays as it is.
  if (digits.size() == 4)
    digits = "0" + digits;
  return digits + ".wcounty";
}

}  // namespace sq
