#pragma once
#include <QWidget>
#include <functional>
#include <optional>

class KitButton;

// Header of every tips sheet: the bold title (and subtitle) at the start, a round close button at
// the end, a line below.
class SimpleSheetHeaderWidget : public QWidget {
    Q_OBJECT
public:
    explicit SimpleSheetHeaderWidget(const QString &title, const std::optional<QString> &subtitle = std::nullopt,
                                     QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// The full-width button at the bottom of a tips sheet (16 px from the sides, radius 8).
class SimpleSheetConfirmButtonWidget : public QWidget {
    Q_OBJECT
public:
    SimpleSheetConfirmButtonWidget(const QString &text, std::function<void()> onPressed, const QColor &color = QColor(),
                                   QWidget *parent = nullptr);
    KitButton *button() const { return m_button; }

private:
    KitButton *m_button;
};

// One message and a confirm button. The sheet never closes itself: onConfirm does.
class SimpleTipsSheet : public QWidget {
    Q_OBJECT
public:
    SimpleTipsSheet(const QString &title, const QString &message, const QString &confirmText,
                    std::function<void(SimpleTipsSheet *)> onConfirm, QWidget *parent = nullptr);
};

// A tips list: header, one row per item, then optional cancel (hint colour) above confirm.
class BaseTipsListSheet : public QWidget {
    Q_OBJECT
public:
    struct Buttons {
        std::optional<QString> confirmText;
        std::optional<QString> cancelText;
        std::function<void(BaseTipsListSheet *)> onConfirm;
        std::function<void()> onCancel;
    };
    BaseTipsListSheet(const QString &title, const Buttons &buttons, QWidget *parent = nullptr);
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    // Builds the rows; subclasses call it from their constructor with their rows.
    void setRows(const QList<QWidget *> &rows);

private:
    Buttons m_buttons;
    QString m_title;
    QWidget *m_header = nullptr;
    QWidget *m_body = nullptr;
};

// Rows numbered from 1 in small filled circles.
class IndexTipsListSheet : public BaseTipsListSheet {
    Q_OBJECT
public:
    IndexTipsListSheet(const QString &title, const QStringList &items, const Buttons &buttons = {}, QWidget *parent = nullptr);
};

struct TileItem {
    QString title;
    QString text;
    QString icon; // network address of an SVG picture; empty: no picture
};

// Rows of an optional picture, then a bold title over a text.
class TileTipsListSheet : public BaseTipsListSheet {
    Q_OBJECT
public:
    TileTipsListSheet(const QString &title, const QList<TileItem> &items, const Buttons &buttons = {}, QWidget *parent = nullptr);
};
