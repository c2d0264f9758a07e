#pragma once
// The one table of service hosts. Every address the program builds starts here: code names a
// service and a path, never a host. STORMQUILL_SERVICE_BASE sends every service to one base URL
// (the tests' local server), under a folder named after the service.

#include <string>
#include <string_view>

namespace sq {

// "https://host" of the named service, or "<STORMQUILL_SERVICE_BASE>/<service>" when that is set.
// An unknown service name is a programming error and throws std::invalid_argument.
std::string ServiceBase(std::string_view Service);

// ServiceBase(service) + pathAndQuery; the path starts with "/".
std::string ServiceUrl(std::string_view Service, std::string_view PathAndQuery);

// True when url is http(s) or ftp and its host is the host of one of the known services (or of
// the test base), so that addresses taken from feeds cannot send the program elsewhere.
bool IsKnownServiceUrl(std::string_view Url);

// True when url is http(s) on the host of the named service (the test base's host when that is
// set): for addresses that a service's own feed names and that must stay on that service.
bool IsServiceHostUrl(std::string_view Service, std::string_view Url);

}  // namespace sq
