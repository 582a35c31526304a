#include "ui/widget/dialog/KLTextArea.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QValidator>
#include <QtMath>

KLTextArea::KLTextArea(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(this, &QPlainTextEdit::textChanged, this, &KLTextArea::onContentsChanged);
}

void KLTextArea::setLineRange(int minLines, int maxLines)
{
    m_minLines = qMax(1, minLines);
    m_maxLines = qMax(m_minLines, maxLines);
    checkHeight();
}

void KLTextArea::setText(const QString &t)
{
    m_applying = true;
    setPlainText(t);
    m_applying = false;
    m_lastText = t;
    moveCursor(QTextCursor::End);
    checkHeight();
}

void KLTextArea::setInputFormatters(const QList<InputFormatter> &formatters) { m_formatters = formatters; }

void KLTextArea::setValidator(QValidator *validator)
{
    if (validator)
        validator->setParent(this);
    m_validator = validator;
}

void KLTextArea::setDigitsOnly()
{
    setInputMethodHints(Qt::ImhDigitsOnly);
    m_formatters.append([](const QString &, const QString &now) {
        QString digits;
        for (QChar c : now)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        return digits;
    });
}

namespace {
// The first max characters of text, less a character whose second half would fall beyond.
QString leftWhole(const QString &text, int max)
{
    if (max <= 0)
        return {};
    if (text.size() <= max)
        return text;
    return text.left(text.at(max - 1).isHighSurrogate() ? max - 1 : max);
}
} // namespace

void KLTextArea::setMaxLength(int max, std::function<void()> onCut)
{
    m_maxLength = max;
    m_onCut = std::move(onCut);
}

void KLTextArea::insertFromMimeData(const QMimeData *source)
{
    if (m_maxLength < 0 || !source || !source->hasText() || isReadOnly()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Cut before it goes in: a paste of a whole book would otherwise be laid out in full only to
    // be thrown away, and the message would wait for that.
    const QString text = source->text();
    const int room = qMax(0, m_maxLength - int(toPlainText().size() - textCursor().selectedText().size()));
    if (text.size() <= room) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData cut;
    cut.setText(leftWhole(text, room));
    QPlainTextEdit::insertFromMimeData(&cut);
    if (m_onCut)
        m_onCut();
}

void KLTextArea::onContentsChanged()
{
    if (m_applying)
        return;
    const QString now = toPlainText();
    QString kept = now;
    for (const InputFormatter &f : std::as_const(m_formatters))
        if (f)
            kept = f(m_lastText, kept);
    // Any other edit past the most characters (an input method's text) is cut here.
    const bool cut = m_maxLength >= 0 && kept.size() > m_maxLength;
    if (cut)
        kept = leftWhole(kept, m_maxLength);
    // Where the validator puts the cursor when it rewrites the text ("." becomes "0.").
    int fixedPos = -1;
    if (m_validator) {
        int pos = textCursor().position();
        QString probe = kept;
        if (m_validator->validate(probe, pos) == QValidator::Invalid) {
            kept = m_lastText;
        } else if (probe != kept) {
            kept = probe;
            fixedPos = pos;
        }
    }
    if (kept != now) {
        // Put the cursor where the edit left it, less what the filters took away.
        const int fromEnd = int(now.size()) - textCursor().position();
        m_applying = true;
        setPlainText(kept);
        m_applying = false;
        QTextCursor c = textCursor();
        c.setPosition(qBound(0, fixedPos >= 0 ? fixedPos : int(kept.size()) - fromEnd, int(kept.size())));
        setTextCursor(c);
    }
    m_lastText = kept;
    checkHeight();
    if (cut && m_onCut)
        m_onCut();
}

void KLTextArea::checkHeight()
{
    // Beyond the most lines the text scrolls.
    setVerticalScrollBarPolicy(visualLineCount() > m_maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int want = sizeHint().height();
    if (want == m_lastHintHeight)
        return;
    m_lastHintHeight = want;
    updateGeometry();
    emit preferredHeightChanged();
}

void KLTextArea::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (e->modifiers() & Qt::ShiftModifier) {
            insertPlainText(QStringLiteral("\n"));
            return;
        }
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

int KLTextArea::visualLineCount() const
{
    int lines = 0;
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
        const QTextLayout *l = b.layout();
        lines += (l && l->lineCount() > 0) ? l->lineCount() : 1;
    }
    return qMax(1, lines);
}

int KLTextArea::heightForLines(int lines) const
{
    // Laid-out lines are measured: a line of Chinese comes from a fallback font and is taller than
    // the field font's line spacing. Lines not laid out (no text yet) count at that spacing.
    qreal text = 0;
    int counted = 0;
    for (QTextBlock b = document()->firstBlock(); b.isValid() && counted < lines; b = b.next()) {
        const QTextLayout *l = b.layout();
        const int n = l ? l->lineCount() : 0;
        for (int i = 0; i < n && counted < lines; ++i, ++counted)
            text += qMax(qreal(fontMetrics().lineSpacing()), l->lineAt(i).height());
        if (n == 0 && counted < lines) {
            text += fontMetrics().lineSpacing();
            ++counted;
        }
    }
    text += (lines - counted) * fontMetrics().lineSpacing();
    const int margins = contentsMargins().top() + contentsMargins().bottom();
    return qCeil(text) + int(2 * document()->documentMargin()) + margins + 2;
}

QSize KLTextArea::sizeHint() const
{
    const int lines = qBound(m_minLines, visualLineCount(), m_maxLines);
    return {QPlainTextEdit::sizeHint().width(), heightForLines(lines)};
}

QSize KLTextArea::minimumSizeHint() const { return {60, heightForLines(qBound(m_minLines, visualLineCount(), m_maxLines))}; }

void KLTextArea::resizeEvent(QResizeEvent *e)
{
    QPlainTextEdit::resizeEvent(e);
    // Wrapping changes with the width.
    checkHeight();
}
