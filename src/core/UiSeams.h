#pragma once
#include <QString>
#include <functional>

// The few ways core reaches the interface. The interface installs them at start-up;
// tests install recording fakes. Without a sink the call is only logged.
namespace seams {

using ToastSink = std::function<void(const QString &message, bool isError)>;
using UrlOpener = std::function<void(const QString &url)>;
using ClipboardSink = std::function<void(const QString &text)>;

void setToastSink(ToastSink sink);
void setUrlOpener(UrlOpener opener);
void setClipboardSink(ClipboardSink sink);

void showToast(const QString &message, bool isError = false);
void openUrl(const QString &url);
void copyText(const QString &text);

} // namespace seams
