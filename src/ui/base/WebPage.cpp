#include "ui/base/WebPage.h"

#include "core/UiSeams.h"
#include "texts/S.h"

#include <QUrl>

namespace base {
namespace {
// The system code the maker's pages expect; Linux has none of its own.
const QString kAppOs = QStringLiteral("-1");
} // namespace

void openWebPage(QWidget *, const std::optional<QString> &, const std::optional<QString> &url)
{
    if (!url) {
        seams::showToast(S::not_support());
        return;
    }
    const QUrl parsed(*url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        seams::showToast(S::not_support());
        return;
    }
    seams::openUrl(*url + QStringLiteral("?&os=") + kAppOs);
}
} // namespace base
