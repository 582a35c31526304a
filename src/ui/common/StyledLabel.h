#pragma once
#include "ui/theme/Theme.h"

#include <QLabel>
#include <functional>

// A label whose font and colour come from a theme role and follow theme changes. It shows its
// text as plain text (set Qt::RichText for markup).
class StyledLabel : public QLabel {
    Q_OBJECT
public:
    using Role = std::function<TextStyle(const Theme &)>;
    StyledLabel(const QString &text, Role role, QWidget *parent = nullptr);
    void setRole(Role role);
    // A fixed style (still re-applied on theme changes, unchanged).
    static Role fixed(const TextStyle &s)
    {
        return [s](const Theme &) { return s; };
    }
    // A colour of the theme, read again when the theme changes.
    using Ink = std::function<QColor(const Theme &)>;
    // A role of a pixel size and weight in the colour the ink gives.
    static Role inked(int px, Ink ink, int weight = 0)
    {
        return [px, ink = std::move(ink), weight](const Theme &t) {
            return TextStyle{px, ink(t), weight, QString()};
        };
    }

private:
    void applyStyle();
    Role m_role;
};

// A one-line styled label that gives way when its row is short of room: it may shrink to a few
// pixels and then shows the start of its text, ending in "…". text() stays the whole text, which
// a hover shows when it is cut.
class ElidedLabel : public StyledLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString &text, Role role, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;
    // The text as drawn at the present width.
    QString shownText() const;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
};

// Common roles
namespace roles {
inline TextStyle bodyMedium(const Theme &t) { return t.bodyMedium; }
inline TextStyle bodySmall(const Theme &t) { return t.bodySmall; }
inline TextStyle titleLarge(const Theme &t) { return t.titleLarge; }
inline TextStyle hint(const Theme &t) { return t.bodySmall; }
} // namespace roles

// Common inks
namespace inks {
inline QColor main(const Theme &t)
{
    return t.textMain;
}
inline QColor hint(const Theme &t)
{
    return t.hintColor;
}
inline QColor accent(const Theme &t)
{
    return t.secondary;
}
} // namespace inks
