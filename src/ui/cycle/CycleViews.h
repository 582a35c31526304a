#pragma once
#include "ui/theme/Theme.h"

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
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    // A chosen value in the secondary colour, or "请选择" greyed.
    void setValue(const std::optional<QString> &value, bool greyWhenEmpty = true);
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    std::function<void()> m_onTap;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_value;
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

// A thin line in the divider colour.
QWidget *divider(QWidget *parent = nullptr, int height = 1);

} // namespace cycle_views
