#include "ui/base/WebPage.h"

#include "core/UiSeams.h"
#include "core/functions.h"
#include "texts/S.h"

namespace base {
void openWebPage(QWidget *, const std::optional<QString> &, const std::optional<QString> &url)
{
    if (!url) {
        seams::showToast(S::not_support());
        return;
    }
    // Desktop systems have no in-app web view: the system browser opens it (web addresses only).
    functions::openUrl(*url);
}
} // namespace base
