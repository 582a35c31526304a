#pragma once
#include "bean/Asset.h"
#include "currency/AssetStat.h"
#include "ui/theme/Theme.h"

#include <QDate>
#include <QRect>
#include <QWidget>
#include <functional>

class QPainter;

// The painted pieces of asset lists: the summary header, group headers, the installment row,
// the two kinds of asset rows and the small icon. Long lists paint them; short ones wrap a row in
// AssetItemWidget.
namespace asset_item {

constexpr int kCommonRowHeight = 56;
constexpr int kCreditRowHeight = 76;
constexpr int kGroupHeaderHeight = 56; // 12 above the card
constexpr int kInstallmentRowHeight = 48;
constexpr int kTopHeaderHeight = 148;

// The due-day text of a credit card and whether it is due within three days (spend colour).
struct PayDate {
    QString text;
    bool urgent = false;
};
PayDate getPayDate(double moneyWithInstalment, const std::optional<CreditInfo> &credit, qint64 lastPayTime,
                   const QDate &today);

// The available credit A and the bar's fill (0..1); no limit: "未设额度" and an empty bar.
struct CreditAvailable {
    bool hasLimit = false;
    double available = 0;
    double ratio = 0;
    bool over = false; // spent beyond the limit: a full bar in the spend colour
};
CreditAvailable creditAvailable(const Asset &asset);

// Icons: a picture packaged with the program ("assets/..."), else a network address; else the
// first character of the fallback name on a tinted circle.
void paintAssetIcon(QPainter &p, const QRectF &box, const QString &icon, const QString &fallbackName,
                    const Theme &t);

int assetRowHeight(const Asset &asset);
// One asset row on the card colour; lastInGroup rounds the bottom corners.
void paintAssetRow(QPainter &p, const QRect &r, const Asset &asset, const Theme &t, bool hover = false);
QString groupMoneyText(const AssetStat &stat, const AssetItem &header);
void paintGroupHeader(QPainter &p, const QRect &r, const AssetStat &stat, const AssetItem &header, bool folded,
                      bool tappable, const Theme &t);
void paintInstallmentRow(QPainter &p, const QRect &r, double installTotal, const Theme &t);
void paintNotIncountLabel(QPainter &p, const QPointF &leftBaseline, const Theme &t);

// The summary header: net assets, total assets, total debt. Hit areas of the two halves.
struct TopHeaderTexts {
    QString net, total, debt;
};
TopHeaderTexts topHeaderTexts(const AssetStat &stat);
void paintTopHeader(QPainter &p, const QRect &r, const AssetStat &stat, const Theme &t);
QRect topHeaderTotalRect(const QRect &r);
QRect topHeaderDebtRect(const QRect &r);

// The information sheet of one asset with its delete entry.
QWidget *buildAssetInfoSheet(QWidget *context, const Asset &asset, std::function<void()> onDelete);

} // namespace asset_item

// One painted asset row as a widget (short lists: chooser sheet, order page).
class AssetItemWidget : public QWidget {
    Q_OBJECT
public:
    AssetItemWidget(const Asset &asset, std::function<void(const Asset &)> onTap, QWidget *parent = nullptr);
    const Asset &asset() const { return m_asset; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Asset m_asset;
    std::function<void(const Asset &)> m_onTap;
};

// A 24 x 24 icon: a packaged picture when its path is given, else the network picture.
class AssetIconWidget : public QWidget {
    Q_OBJECT
public:
    AssetIconWidget(const QString &icon, const QString &localPath = QString(), int size = 24, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon, m_local;
    int m_size;
};
