#pragma once
// Computer name and local IP address written into SQL log lines.
#include <QString>

namespace vz::sqllog {

QString computerName();   // host name, at most 15 characters
QString localIp();        // first non-loopback IPv4 address

} // namespace vz::sqllog
