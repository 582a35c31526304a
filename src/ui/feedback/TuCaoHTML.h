#pragma once
#include <QList>
#include <QPair>
#include <QString>

// The feedback form data, in its order, and the page that posts it to the feedback board.
namespace tucao {
using FormData = QList<QPair<QString, QString>>;

// nickname, avatar, openid (logged in only), clientInfo, clientVersion, os, customInfo.
FormData buildFormData();
// An HTML page that posts the data as a form to <board>/product/<productId> when loaded. Values
// are JSON string literals with "<" escaped, so no value can end a string or the script.
QString buildWebContent(const FormData &data, const QString &productId, const QString &boardUrl);
// "u123" -> "tc123": the first "u" only.
QString openIdOf(const QString &uid);
} // namespace tucao
