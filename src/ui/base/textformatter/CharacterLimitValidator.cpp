#include "ui/base/textformatter/CharacterLimitValidator.h"

#include <QTextBoundaryFinder>

namespace {

// An edit turned `last` into `input` by putting something between a start and an end that both
// keep: the lengths of that start and that end in `input`.
struct Edit {
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};

Edit editOf(const QString &last, const QString &input, int pos)
{
    Edit e;
    // The cursor stands right after what was typed or pasted; what follows it was there before.
    const QStringView after = QStringView(input).mid(qBound(0, pos, int(input.size())));
    if (after.size() <= last.size() && QStringView(last).endsWith(after)) {
        e.suffix = after.size();
    } else {
        const qsizetype most = qMin(last.size(), input.size());
        while (e.suffix < most &&
               input.at(input.size() - 1 - e.suffix) == last.at(last.size() - 1 - e.suffix))
            ++e.suffix;
    }
    const qsizetype most = qMin(last.size(), input.size()) - e.suffix;
    while (e.prefix < most && input.at(e.prefix) == last.at(e.prefix))
        ++e.prefix;
    // Neither kept part may end or start with half of a pair that the edit joined.
    if (e.prefix > 0 && e.prefix < input.size() && input.at(e.prefix - 1).isHighSurrogate() &&
        input.at(e.prefix).isLowSurrogate())
        --e.prefix;
    const qsizetype tail = input.size() - e.suffix;
    if (e.suffix > 0 && tail > e.prefix && input.at(tail).isLowSurrogate() &&
        input.at(tail - 1).isHighSurrogate())
        --e.suffix;
    return e;
}

} // namespace

CharacterLimitValidator::CharacterLimitValidator(int maxCharacters, QObject *parent)
    : QValidator(parent), m_max(maxCharacters)
{}

QValidator::State CharacterLimitValidator::validate(QString &input, int &pos) const
{
    if (characterCount(input) > m_max) {
        const Edit e = editOf(m_last, input, pos);
        const QString head = input.left(e.prefix);
        const QString tail = input.right(e.suffix);
        const QString put = input.mid(e.prefix, input.size() - e.prefix - e.suffix);
        const QString kept = leftCharacters(put, m_max - characterCount(head) - characterCount(tail));
        input = head + kept + tail;
        pos = int(head.size() + kept.size());
        // A text that was too long before the edit (set before this validator) is cut at its end.
        if (characterCount(input) > m_max) {
            input = leftCharacters(input, m_max);
            pos = qMin(pos, int(input.size()));
        }
    }
    m_last = input;
    return Acceptable;
}

int CharacterLimitValidator::characterCount(QStringView text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

QString CharacterLimitValidator::leftCharacters(const QString &text, int max)
{
    if (max <= 0)
        return QString();
    if (characterCount(text) <= max)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    int count = 0;
    for (qsizetype next = finder.toNextBoundary(); next > end; next = finder.toNextBoundary()) {
        const int n = characterCount(QStringView(text).mid(end, next - end));
        if (count + n > max)
            break;
        count += n;
        end = next;
    }
    return text.left(end);
}

QString CharacterLimitValidator::withoutBrokenCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (!c.isSurrogate()) {
            out += c;
        }
    }
    return out;
}
