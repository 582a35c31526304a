/*
 * Builds help page addresses from the deployment's site or a test override.
 */
#include "core/HelpSite.h"

#include "deploy_config.h"

namespace help_site {
namespace {
std::optional<QString> &override()
{
    static std::optional<QString> s;
    return s;
}
} // namespace

QString site()
{
    QString s = override() ? *override() : QString::fromUtf8(deploy::kHelpSiteUrl);
    // A loop, so "site//" also becomes "site" and a path starting with "/" joins with a single
    // slash.
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QString url(const QString &path)
{
    const QString s = site();
    return s.isEmpty() ? QString() : s + path;
}

void setSiteForTest(std::optional<QString> s) { override() = std::move(s); }
} // namespace help_site
