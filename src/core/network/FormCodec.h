#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Ordered text pairs: form fields and header lists keep the order they were added in.
using TextPairs = QList<QPair<QString, QString>>;

namespace form_codec {
// A form component: A-Z a-z 0-9 - . _ ~ stay, a blank becomes "+", every other UTF-8 byte %XX.
QByteArray encodeComponent(const QString &text);
// key=value pairs in order, joined by "&".
QByteArray encodeForm(const TextPairs &pairs);
// Decodes a form body (used by the fake server and tests). Keeps order and duplicates.
TextPairs decodeForm(const QByteArray &body);
// A URI component as header values need it: A-Z a-z 0-9 - _ . ! ~ * ' ( ) stay, a blank is %20.
QString encodeUriComponent(const QString &text);
} // namespace form_codec
