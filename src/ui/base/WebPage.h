#pragma once
#include <QString>
#include <optional>

class QWidget;

namespace base {
// Opens a web address for the user. Desktop systems have no in-app web view: the address goes to
// the system browser with "?&os=" and the system code appended. No address: a "暂未支持" toast.
// Only http and https addresses are opened.
void openWebPage(QWidget *context, const std::optional<QString> &title, const std::optional<QString> &url);
} // namespace base
