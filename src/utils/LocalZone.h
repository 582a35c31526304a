#pragma once

namespace local_zone {

// Call once at process start, before any date is read. With TZ unset, every local-time
// conversion makes glibc stat /etc/localtime again (Qt asks it to re-read the zone each
// time); naming that same file in TZ lets it see the zone is unchanged. A zone change on the
// machine is then picked up at the next start.
void pinZoneFile();

} // namespace local_zone
