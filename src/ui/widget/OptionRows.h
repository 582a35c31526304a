#pragma once
#include "ui/theme/Theme.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QLabel;
class KitButton;

// A settings-style row: title (and subtitle) at the start, a trailing part 8 px away, on the card
// colour with a 0.5 px line below. Taps run onTap.
class OptionItem : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString subTitle;
        QWidget *trailingWidget = nullptr;
        QString trailingText; // shown in the hint style when no widget is given
        std::function<void()> onTap;
        bool lastInGroup = false; // rounded bottom corners, no line
    };
    explicit OptionItem(const Options &o, QWidget *parent = nullptr);
    bool isLastInGroup() const { return m_o.lastInGroup; }
    void setLastInGroup(bool last);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    Options m_o;
    bool m_hover = false;
};

// The header card of a group: bold title, rounded top corners, 12 px above.
class OptionGroup : public QWidget {
    Q_OBJECT
public:
    explicit OptionGroup(const QString &title, QWidget *trailing = nullptr, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// A row with a text field aligned to the end. Money fields accept only what an amount can be.
class OptionEditItem : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString subTitleText;
        QString hintText;
        int lengthLimit = -1;
        bool isMoney = false;
        bool moneyWithoutSign = false; // with isMoney: a "-" cannot be typed
        bool isEnabled = true;
        bool lastInGroup = false;
    };
    explicit OptionEditItem(const Options &o, QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    Options m_o;
    QLineEdit *m_field;
};

// A row whose trailing text takes the width the title leaves (cut with an ellipsis), then a chevron.
class ListTileWithLongTrailing : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString subTitle;
        QString trailing;
        QList<QWidget *> trailingWidgets;
        std::function<void()> onTap;
        bool withDivider = true;
        bool accentTrailing = false; // the trailing text and its arrow in the accent colour
    };
    explicit ListTileWithLongTrailing(const Options &o, QWidget *parent = nullptr);
    bool hasArrow() const { return m_arrow; }
    bool accentTrailing() const { return m_o.accentTrailing; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Options m_o;
    bool m_arrow = false;
};

// Title over a bold value (header cells).
class HeaderItemWidget : public QWidget {
    Q_OBJECT
public:
    HeaderItemWidget(const QString &title, const QString &value, QWidget *parent = nullptr);
};

// An amount (money format with the user's settings) over a hint-coloured title.
class HeaderMoneyItemWidget : public QWidget {
    Q_OBJECT
public:
    HeaderMoneyItemWidget(double money, const QString &title, QWidget *parent = nullptr);
    QString amountText() const;

private:
    QLabel *m_amount;
};

// A small label on the hint colour at 20 %, radius 2.
class KLLabelWidget : public QWidget {
    Q_OBJECT
public:
    explicit KLLabelWidget(const QString &text, bool normalSize = false, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    bool m_normal;
};

// A status pill: " text " in white 12 px on the given colour.
class StatusBadgeWidget : public QWidget {
    Q_OBJECT
public:
    StatusBadgeWidget(const QString &text, const QColor &color, QWidget *parent = nullptr);
    QString shownText() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QColor m_color;
};

// The iOS-style switch (80 % of its natural size) in the accent colour.
class KLSwitchWidget : public QAbstractButton {
    Q_OBJECT
public:
    explicit KLSwitchWidget(bool value = false, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {41, 25}; }

protected:
    void paintEvent(QPaintEvent *) override;
};

// A button with a loading state: while loading, a spinner shows and presses do nothing.
class ProcessButton : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString text;
        std::function<void()> onPressed;
        bool loading = false;
        QColor bgColor;
        QColor textColor;
        qreal roundCorner = 0;
        bool fullWidth = true;
        bool withElevation = true;
    };
    explicit ProcessButton(const Options &o, QWidget *parent = nullptr);
    void setLoading(bool on);
    KitButton *button() const { return m_button; }

private:
    Options m_o;
    KitButton *m_button;
};

// The segmented switch: a pill with one text segment per item; the marked one on the card colour.
class SwitchButton : public QWidget {
    Q_OBJECT
public:
    SwitchButton(const QStringList &items, int selectedIndex, std::function<void(int)> onChanged, QWidget *parent = nullptr);
    void setSelectedIndex(int i);
    int selectedIndex() const { return m_selected; }
    QSize sizeHint() const override;
    QRect segmentRect(int i) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QStringList m_items;
    int m_selected;
    std::function<void(int)> m_onChanged;
};
