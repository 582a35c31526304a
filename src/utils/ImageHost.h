#pragma once
#include <QString>

// The host that serves bill pictures, and how a picture key becomes an address on it.
namespace image_host {

// The configured host, ending in "/": the one set here, else the "record_image_host"
// preference, else the deployment value.
QString host();
// Tests and trials point the host elsewhere; an empty text restores the deployment value.
void setHost(const QString &host);

// The address of a picture key. Keys come from the server and from other members of a shared
// book, so they never choose where a picture is fetched from: an address already on the image
// host is kept; any other full address, and any key with a ".." segment, gives the empty text
// (nothing is fetched); a plain key is encoded onto the host with the suffix.
QString resolve(const QString &key, const QString &suffix);

} // namespace image_host
