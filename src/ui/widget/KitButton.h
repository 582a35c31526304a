#pragma once
#include "ui/common/Icons.h"

#include <QAbstractButton>
#include <QColor>

// The kit's painted buttons. Filled: a surface in a fill colour; Outlined: a 1 px outline;
// Text: flat. Colours left invalid come from the theme.
class KitButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Filled, Outlined, Text };
    explicit KitButton(const QString &text, Kind kind = Kind::Filled, QWidget *parent = nullptr);

    void setFill(const QColor &c);
    void setTextColor(const QColor &c);
    void setOutlineColor(const QColor &c);
    void setRadius(qreal r);
    void setPaddings(int h, int v);
    void setTextPixelSize(int px);
    void setTextWeight(int w);
    void setLeadingIcon(KIcon icon);
    void setTrailingIcon(KIcon icon);
    // Keeps the trailing icon's place even when there is no icon, so that a row of such buttons
    // looks alike whether or not each one has its icon.
    void setKeepTrailingIconPlace(bool on);
    void setMinHeight(int h);
    // While loading the label gives way to a spinner and presses do nothing.
    void setLoading(bool on);
    bool isLoading() const { return m_loading; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Emitted for presses that count (not while loading).
    void activated();

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    int trailingWidth() const;
    QFont labelFont() const;
    Kind m_kind;
    QColor m_fill, m_text, m_outline;
    qreal m_radius = 8;
    int m_padH = 16, m_padV = 6;
    int m_px = 15;
    int m_weight = 400;
    int m_minHeight = 0;
    KIcon m_icon = KIcon::None;
    KIcon m_trailing = KIcon::None;
    bool m_keepTrailingPlace = false;
    bool m_hover = false;
    bool m_loading = false;
    class ActivityIndicator *m_spinner = nullptr;
};
