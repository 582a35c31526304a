/*
 * Forwards toasts, links and clipboard texts from core to whichever functions were installed, one
 * slot for each kind. Installing again replaces the earlier function.
 */
#include "core/UiSeams.h"

#include "utils/logger.h"

namespace seams {
namespace {
// A function-local static exists from its first use, so installing works at any point of start-up.
ToastSink &toastSink()
{
    static ToastSink s;
    return s;
}
UrlOpener &urlOpener()
{
    static UrlOpener s;
    return s;
}
ClipboardSink &clipboardSink()
{
    static ClipboardSink s;
    return s;
}
} // namespace

void setToastSink(ToastSink sink) { toastSink() = std::move(sink); }
void setUrlOpener(UrlOpener opener) { urlOpener() = std::move(opener); }
void setClipboardSink(ClipboardSink sink) { clipboardSink() = std::move(sink); }

void showToast(const QString &message, bool isError)
{
    // An empty std::function tests false; calling it would throw.
    if (toastSink())
        toastSink()(message, isError);
    else
        logger::d(QStringLiteral("toast: ") + message);
}

void openUrl(const QString &url)
{
    if (urlOpener())
        urlOpener()(url);
}

void copyText(const QString &text)
{
    if (clipboardSink())
        clipboardSink()(text);
}

} // namespace seams
