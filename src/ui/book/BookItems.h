#pragma once
#include "bean/Book.h"
#include "bean/BookMember.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QPainter;

// Small symbols of the book screens, drawn in the given colour.
namespace book_glyphs {
void moreVert(QPainter &p, const QRectF &box, const QColor &c);
void checkCircle(QPainter &p, const QRectF &box, const QColor &c);
void eyeOff(QPainter &p, const QRectF &box, const QColor &c);
void help(QPainter &p, const QRectF &box, const QColor &c);
// A book's cover (or its plain colour) filling the rounded box, loaded through the network cache.
void paintCover(QPainter &p, QWidget *w, const QRectF &box, qreal radius, const Book &book);
// A member's avatar in a light grey circle, loaded through the network cache at the circle's
// pixel size; the grey circle alone while it loads or when there is none.
void paintAvatar(QPainter &p, QWidget *w, const QRectF &circle, const std::optional<QString> &avatar);
} // namespace book_glyphs

// The cell of one book in a grid: cover or plain colour, name, member count of a shared book, a
// check mark when chosen and an optional corner button.
class BookItemWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        Book book;
        bool isChecked = false;
        std::function<void(const Book &)> onClick;
        std::function<void(const Book &)> onMoreClick;
        bool largeCorners = false;
        bool checkCentered = false;
        bool alwaysClickable = false;
    };
    explicit BookItemWidget(const Options &o, QWidget *parent = nullptr);
    const Book &book() const { return m_o.book; }
    QRect moreRect() const;
    bool isChecked() const { return m_o.isChecked; }
    // What the name layer shows ("name" or "name · count").
    QString memberCountText() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int inset() const;
    Options m_o;
};

// The row of one book in the picker: a small cover, the name, the hidden/member line and a radio.
class BookItemForChooseWidget : public QWidget {
    Q_OBJECT
public:
    BookItemForChooseWidget(const Book &book, bool isChecked, std::function<void(const Book &)> onChoose,
                            QWidget *parent = nullptr);
    // The second line; empty for a shown book of one member.
    static QString subtitleOf(const Book &book);
    bool isChecked() const { return m_checked; }
    const Book &book() const { return m_book; }
    QSize sizeHint() const override { return {320, 64}; }
    void _onChoose();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Book m_book;
    bool m_checked;
    std::function<void(const Book &)> m_onChoose;
};

// The cell of one member in the statistics member filter: a round avatar (at most 64 across) with
// the name under it, darkened with a check mark when chosen. The whole cell is tappable.
class BookMemberForChoose : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatar = 64;
    BookMemberForChoose(const BookMember &member, bool isChecked, std::function<void()> onTap = {},
                        QWidget *parent = nullptr);
    const BookMember &member() const { return m_member; }
    bool isChecked() const { return m_checked; }
    // Where the avatar circle sits in a cell of the current size.
    QRectF avatarRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    BookMember m_member;
    bool m_checked;
    std::function<void()> m_onTap;
};

// A grid of book cells: the column count and the cell ratio come from the caller, 12 px apart
// unless told otherwise.
class BookGrid : public QWidget {
    Q_OBJECT
public:
    explicit BookGrid(QWidget *parent = nullptr);
    void setCells(const QList<QWidget *> &cells, int columns, double ratio);
    int columns() const { return m_columns; }
    double ratio() const { return m_ratio; }
    QList<QWidget *> cells() const { return m_cells; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    static constexpr int kSpacing = 12;
    void setSpacing(int px) { m_spacing = px; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void place();
    QList<QWidget *> m_cells;
    int m_columns = 2;
    double m_ratio = 2.0;
    int m_spacing = kSpacing;
};

// An app-bar button drawing one of the glyphs above (24 px in a 40 px square).
class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    using Glyph = void (*)(QPainter &, const QRectF &, const QColor &);
    GlyphButton(Glyph glyph, const QString &tooltip, std::function<void()> onTap, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Glyph m_glyph;
};
