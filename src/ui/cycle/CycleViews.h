#pragma once
#include "ui/theme/Theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class KitButton;

// Small pieces shared by the plan pages: labels in the theme's roles, status badges, the card
// frame and the floating add/sort row of the two lists.
namespace cycle_views {

QLabel *label(const QString &text, std::function<TextStyle(const Theme &)> role, QWidget *parent = nullptr);
TextStyle hint(const Theme &t);
TextStyle bold(const Theme &t, int size);

// Badge text and colour of a plan (installments) or task (repeating bills) status.
QString statusText(qint64 status, bool task);
QColor statusColor(qint64 status, bool task);
QWidget *buildStatusBadge(qint64 status, bool task, QWidget *parent = nullptr);

// A card on the card colour, 12 px margin left/top/right; taps run onTap.
class TapCard : public QWidget {
    Q_OBJECT
public:
    explicit TapCard(std::function<void()> onTap = {}, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    std::function<void()> m_onTap;
    QVBoxLayout *m_body;
};

// A form row: title (and subtitle) at the start, a value and an arrow at the end; taps run onTap.
class ValueRow : public QWidget {
    Q_OBJECT
public:
    ValueRow(const QString &title, const QString &subtitle, std::function<void()> onTap, QWidget *parent = nullptr);
    static constexpr int kValueWidth = 280;
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    // A chosen value in the secondary colour, or "请选择" greyed.
    void setValue(const std::optional<QString> &value, bool greyWhenEmpty = true);
    // A chosen value followed by a part in its own colour; the value is cut with an ellipsis
    // when the two do not fit.
    void setValue(const QString &value, const QString &tail, const QColor &tailColor);
    QString valueText() const;
    // Replaces the arrow at the end (e.g. by a picture count); the row owns it.
    void setTrailing(QWidget *w);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void applyValueInk();
    std::function<void()> m_onTap;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_value;
    // The value's colour, read again when the theme changes.
    std::function<QColor(const Theme &)> m_valueInk;
    QWidget *m_trailing;
};

// A plain panel on the card colour (form rows).
class CardPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override;
};

// The tips under a list: one hint line per text.
QWidget *buildTips(const QStringList &lines, QWidget *parent = nullptr);

// An amount over its caption.
QWidget *moneyCell(const QString &amount, const QString &caption, Qt::Alignment align, QWidget *parent = nullptr);

// A packaged icon (assets/icons/…svg) tinted in one colour (the hint colour unless set): with a
// circle colour on a filled circle, outlined inside a rounded frame. Clicks like a button.
class KitIconButton : public QAbstractButton {
    Q_OBJECT
public:
    KitIconButton(const QString &asset, int iconSize, const QSize &size, QWidget *parent = nullptr);
    void setIconColor(const QColor &c);
    void setCircle(const QColor &c);
    void setOutlined(bool on);
    QString asset() const { return m_asset; }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_asset;
    int m_iconSize;
    QSize m_size;
    QColor m_color, m_circle;
    bool m_outlined = false;
};

// A thin line in the divider colour.
QWidget *divider(QWidget *parent = nullptr, int height = 1);

} // namespace cycle_views
