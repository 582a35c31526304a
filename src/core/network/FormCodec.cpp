/*
 * Converts text pairs to and from a form body, and encodes single URI components, with UTF-8 as
 * the byte encoding.
 */
#include "core/network/FormCodec.h"

#include <QUrl>

namespace form_codec {

QByteArray encodeComponent(const QString &text)
{
    // toPercentEncoding keeps the unreserved set; a blank comes out as %20 and becomes "+".
    QByteArray enc = text.toUtf8().toPercentEncoding();
    // A literal plus is already %2B here, so "a+b c" becomes "a%2Bb+c" and stays reversible.
    enc.replace("%20", "+");
    return enc;
}

QByteArray encodeForm(const TextPairs &pairs)
{
    QByteArray out;
    for (const auto &p : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += encodeComponent(p.first);
        out += '=';
        out += encodeComponent(p.second);
    }
    return out;
}

static QString decodeComponent(QByteArray part)
{
    // Must precede percent-decoding, or a plus sent as %2B would turn into a blank.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

TextPairs decodeForm(const QByteArray &body)
{
    TextPairs out;
    if (body.isEmpty())
        return out;
    for (const QByteArray &pair : body.split('&')) {
        // The first equals sign splits, so "a=b=c" gives "a" and "b=c".
        const int eq = pair.indexOf('=');
        if (eq < 0)
            out.append({decodeComponent(pair), QString()});
        else
            out.append({decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1))});
    }
    return out;
}

QString encodeUriComponent(const QString &text)
{
    // Leaves !*'() unescaped too; a blank stays %20.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding("!*'()"));
}

} // namespace form_codec
