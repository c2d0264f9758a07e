/*
 * Turns a service name into a base address and checks whether an address from elsewhere belongs to
 * one of those services. ServiceBase looks the name up in the table and ServiceUrl appends a path
 * to the result. The two checks compare hosts cut out by HostOf. The environment variable is read
 * again on each call, so building and checking follow its current value.
 */
#include "net/services.h"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace sq {

namespace {

// Today's public hosts, one per service.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> ServiceHosts{{
    {"nws-api", "https://api.weather.gov"},
    {"nws", "https://www.weather.gov"},
    {"radar", "https://radar.weather.gov"},
    {"tgftp", "https://tgftp.nws.noaa.gov"},
    {"spc", "https://www.spc.noaa.gov"},
    {"nhc", "https://www.nhc.noaa.gov"},
    {"ndbc", "https://www.ndbc.noaa.gov"},
    {"aviation", "https://aviationweather.gov"},
    {"nomads", "https://nomads.ncep.noaa.gov"},
    {"wpc", "https://www.wpc.ncep.noaa.gov"},
    {"goes", "https://cdn.star.nesdis.noaa.gov"},
    {"usgs", "https://earthquake.usgs.gov"},
    {"water", "https://water.noaa.gov"},
    {"firms", "https://firms.modaps.eosdis.nasa.gov"},
    {"ftp-nhc", "ftp://ftp.nhc.noaa.gov"},
    {"geocoding", "https://www.mapquestapi.com"},
    {"gis", "https://mesonet.agron.iastate.edu"},
    {"warnings", "https://warnings.cod.edu"},
    {"alerts", "https://alerts.weather.gov"},
    {"forecast", "https://forecast.weather.gov"},
    {"satellite-ftp", "ftp://satepsanone.nesdis.noaa.gov"},
    {"fire", "https://activefiremaps.fs.fed.us"},
    {"ftpprd", "https://ftpprd.ncep.noaa.gov"},
    {"polar", "https://polar.ncep.noaa.gov"},
    {"madis", "https://madis-data.ncep.noaa.gov"},
    {"radar-status", "https://radar3pub.ncep.noaa.gov"},
    {"imagery-wms", "https://onearth.jpl.nasa.gov"},
    {"imagery-arcgis", "https://raster.nationalmap.gov"},
    {"product-web", "https://stormquill.org"},
    {"mos", "https://www.nws.noaa.gov"},
}};

// An unset variable and an empty one give the same empty view, which callers take as no test base.
std::string_view TestBase() {
  const char* base = std::getenv("STORMQUILL_SERVICE_BASE");
  return base ? std::string_view(base) : std::string_view();
}

std::string_view HostOf(std::string_view Url) {
  const auto scheme = Url.find("://");
  if (scheme == std::string_view::npos)
    return {};
  Url.remove_prefix(scheme + 3);
  return Url.substr(0, Url.find_first_of("/?#"));
}

bool HasAllowedScheme(std::string_view Url) {
  return Url.starts_with("http://") || Url.starts_with("https://") || Url.starts_with("ftp://");
}

}  // namespace

std::string ServiceBase(std::string_view Service) {
  for (const auto& [name, host] : ServiceHosts) {
    if (name != Service)
      continue;
    if (const auto base = TestBase(); !base.empty())
      return std::string(base) + "/" + std::string(Service);
    return std::string(host);
  }
  throw std::invalid_argument("unknown service: " + std::string(Service));
}

std::string ServiceUrl(std::string_view Service, std::string_view PathAndQuery) {
  return ServiceBase(Service) + std::string(PathAndQuery);
}

bool IsKnownServiceUrl(std::string_view Url) {
  if (!HasAllowedScheme(Url))
    return false;
  const auto host = HostOf(Url);
  if (host.empty())
    return false;
  // The test base adds a host; the hosts of the table stay accepted beside it.
  if (const auto base = TestBase(); !base.empty() && HostOf(base) == host)
    return true;
  for (const auto& entry : ServiceHosts)
    if (HostOf(entry.second) == host)
      return true;
  return false;
}

bool IsServiceHostUrl(std::string_view Service, std::string_view Url) {
  if (!Url.starts_with("http://") && !Url.starts_with("https://"))
    return false;
  const auto host = HostOf(Url);
  // With a test base all services share its host, so this cannot tell them apart there. An unknown
  // service name throws from ServiceBase.
  return !host.empty() && host == HostOf(ServiceBase(Service));
}

}  // namespace sq
