#pragma once
#include <QPlainTextEdit>
#include <functional>

class QMimeData;
class QValidator;

// A multi-line text field that grows with its content between a least and a most number of
// lines (then scrolls). Enter submits; Shift+Enter starts a new line.
class KLTextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    // Given the text before and after an edit, returns the text to keep (the old one refuses it).
    using InputFormatter = std::function<QString(const QString &oldText, const QString &newText)>;

    explicit KLTextArea(QWidget *parent = nullptr);

    void setLineRange(int minLines, int maxLines);
    int minLines() const { return m_minLines; }
    int maxLines() const { return m_maxLines; }
    // Lines the text takes at the current width (wrapped lines count), at least 1.
    int visualLineCount() const;

    QString text() const { return toPlainText(); }
    void setText(const QString &t);

    // Applied in order after every edit; a QValidator (taken over) refuses what is Invalid, and
    // the text it corrects an edit to is the one kept.
    void setInputFormatters(const QList<InputFormatter> &formatters);
    void setValidator(QValidator *validator);
    // Digits only (the number keyboard).
    void setDigitsOnly();
    // At most max characters (a character made of two code units is kept whole or left out);
    // onCut runs once for every edit that had to be cut.
    void setMaxLength(int max, std::function<void()> onCut);

    // Every paste and drop comes here: the keys, the context menu, the middle button (the
    // selection) and a drop. Past the most characters, what is inserted is cut before it goes in.
    void insertFromMimeData(const QMimeData *source) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();
    // The height the field wants changed (lines added or removed, or wrapping at a new width).
    void preferredHeightChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void onContentsChanged();
    int heightForLines(int lines) const;
    void checkHeight();
    int m_lastHintHeight = -1;
    int m_minLines = 1;
    int m_maxLines = 6;
    QString m_lastText;
    bool m_applying = false;
    QList<InputFormatter> m_formatters;
    QValidator *m_validator = nullptr;
    int m_maxLength = -1;
    std::function<void()> m_onCut;
};
