#pragma once
#include <QString>
#include <optional>

// The help site: guides and help pictures are pages on it. With no site configured every help
// link is hidden.
namespace help_site {
// The site without a trailing "/"; empty when there is none.
QString site();
// The address of a page ("/guide.html") on the site; empty when there is no site.
QString url(const QString &path);
// Tests replace the site; nullopt restores the deployment value.
void setSiteForTest(std::optional<QString> site);
} // namespace help_site
