#pragma once
#include <QColor>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

class QPropertyAnimation;

// A text struck through by its own painter; a text that wraps gets a line on each of its first
// two lines (the second as long as the rest of the text laid out on one line).
class LineThrough : public QWidget {
    Q_OBJECT
public:
    LineThrough(const QString &text, const QFont &font, const QColor &textColor, const QColor &lineColor,
                qreal lineWidth = 1.5, QWidget *parent = nullptr);
    // The lengths of the upper and lower line for a width (second 0 when the text fits).
    QPair<qreal, qreal> lineLengths(qreal maxWidth) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_textColor, m_lineColor;
    qreal m_lineWidth;
};

// A round badge: an icon glyph (kit icon name) or a placeholder text on a filled circle.
class CircleBadge : public QWidget {
    Q_OBJECT
public:
    CircleBadge(int size, const QColor &background, const QColor &iconColor, const QString &placeHolder = QString(),
                QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_bg, m_fg;
    QString m_text;
};

// A raised accent button with an optional leading icon, radius 4.
class QAbstractButton;
QAbstractButton *makeKLButtonCommon(const QString &text, std::function<void()> onPressed);

// Page frame without a body; with a title it shows the standard top bar. Screens show it until
// their first data has loaded.
class LazyLoadEmptyPage : public QWidget {
    Q_OBJECT
public:
    explicit LazyLoadEmptyPage(const std::optional<QString> &title = std::nullopt, bool centerTitle = false,
                               QWidget *parent = nullptr);
};

// Narrows a form on wide windows: full width on phones; on tablets 60 % (landscape) or 80 %; on
// desktops 40 % (landscape) or 60 %, centred.
class WidthResponsiveFrame : public QWidget {
    Q_OBJECT
public:
    explicit WidthResponsiveFrame(QWidget *content, QWidget *parent = nullptr);
    double fraction() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *m_content;
};

namespace form_utils {
// The message to show under a field, or nothing when the text is valid.
std::optional<QString> validateInput(const QString &value, const std::optional<QString> &emptyMessage,
                                     const QString &tooLongMessage, int maxLength);
}

namespace AnimationUtils {
// Slides a drop-down panel in from one panel height above its place (ease in-out).
QPropertyAnimation *buildDropDownPanelAnim(QWidget *panel, int durationMs = 250);
}
