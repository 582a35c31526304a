/*
 * Paints asset lists from plain functions that take a painter, a rectangle and the data, and keep
 * no state between calls. The wording and the arithmetic (due day, available credit, header
 * totals) are worked out in functions of their own, and the paint functions turn their results
 * into pixels. Rows and group headers share the card colour and line up, so that a group reads as
 * one card. The two widgets at the end wrap the row and icon painters for places that need a real
 * QWidget.
 */
#include "ui/asset/widget/AssetViews.h"

#include "utils/Clock.h"
#include "core/functions.h"
#include "currency/CurrencyHelper.h"
#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ListTitleRow.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/icons/KitIcons.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "ui/base/Overlay.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace asset_item {

// The checks go in order of weight: no debt first, then no due day, then already paid, and the
// countdown last. Debt is a negative amount, so 0 or more means nothing is owed. Without credit
// information or with a due day of 0 or less the result is an empty text that is not urgent.
PayDate getPayDate(double moneyWithInstalment, const std::optional<CreditInfo> &credit, qint64 lastPayTime,
                   const QDate &today)
{
    if (moneyWithInstalment >= 0)
        return {S::asset_credit_no_debt(), false};
    const qint64 payDay = credit ? credit->paydate.value_or(-1) : -1;
    if (payDay <= 0)
        return {};
    if (Asset::isHasPay(payDay, lastPayTime, today.year(), today.month()))
        return {S::asset_credit_has_pay(), false};
    const qint64 d = today.day();
    // Days until the due day, which rolls into next month once it has passed. Due day 5 on the
    // 28th of a 30-day month gives 5 + 30 - 28 = 7; due day 28 on the 28th gives 0.
    const qint64 left = payDay >= d ? payDay - d : payDay + today.daysInMonth() - d;
    PayDate out;
    // Three days left is already urgent although it has no word of its own and takes the numbered
    // text below.
    out.urgent = left <= 3;
    if (left == 0)
        out.text = S::asset_pay_today();
    else if (left == 1)
        out.text = S::asset_pay_tomorrow();
    else if (left == 2)
        out.text = S::asset_pay_day2();
    else
        out.text = QString::number(left) + S::asset_pay_day_x();
    return out;
}

// The ratio is the part of the limit still free, not the part spent, so the bar shrinks as debt
// grows. A missing limit counts as -1 and, like 0, leaves the default result with hasLimit false,
// which also keeps the division below away from zero.
CreditAvailable creditAvailable(const Asset &asset)
{
    CreditAvailable out;
    const double limit = asset.creditInfo ? asset.creditInfo->limit.value_or(-1) : -1;
    if (limit <= 0)
        return out;
    out.hasLimit = true;
    // Debt is negative, so adding it to the limit gives what is left: 10000 and -2500 give 7500
    // and a ratio of 0.75.
    const double a = Decimal::add(limit, asset.getMoneyWithInstalment());
    if (a >= 0) {
        out.available = a;
        // A card with money on it has more than its limit available: 10000 and 500 give 10500, and
        // the ratio 1.05 is cut to 1 so the bar stays within its track.
        out.ratio = qBound(0.0, a / limit, 1.0);
    } else {
        // Beyond the limit, as with 10000 and -12000, the amount stops at 0 and the full ratio
        // together with over makes the whole bar change colour.
        out.available = 0;
        out.ratio = 1;
        out.over = true;
    }
    return out;
}

// Each source that yields no picture falls through to the next, and the letter circle at the end
// needs no picture at all. Every early return restores the painter first, to match the save at the
// top.
void paintAssetIcon(QPainter &p, const QRectF &box, const QString &icon, const QString &fallbackName, const Theme &t)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    if (icon.startsWith(QLatin1String("assets/"))) {
        const QPixmap pm = kit_icons::picture(icon, box.size().toSize(), dpr);
        if (!pm.isNull()) {
            p.drawPixmap(box.topLeft(), pm);
            p.restore();
            return;
        }
    }
    const QUrl url(icon);
    if (NetImageLoader::isAllowedUrl(url)) {
        NetImageLoader *loader = NetImageLoader::instance();
        // The picture is requested in device pixels: a 28-unit box at a ratio of 2 asks for 56
        // pixels. Setting the same ratio on the pixmap afterwards makes it draw at 28 units again
        // and stay sharp.
        QPixmap pm = loader->pixmap(url, (box.size() * dpr).toSize(), NetImageLoader::Fit::Contain);
        if (!pm.isNull()) {
            pm.setDevicePixelRatio(dpr);
            p.setPen(Qt::NoPen);
            // The white disc lies under transparent parts of the picture, and the clip cuts its
            // corners to the same circle.
            p.setBrush(Qt::white);
            p.drawEllipse(box);
            QPainterPath clip;
            clip.addEllipse(box);
            p.setClipPath(clip);
            p.drawPixmap(box.topLeft(), pm);
            p.restore();
            return;
        }
        // While the picture loads, the letter circle below stands in for it and a repaint is
        // requested for later. The cast gives null when the painter works on something other than
        // a widget, such as a pixmap.
        if (loader->state(url) == NetImageLoader::State::Loading)
            loader->repaintWhenReady(url, dynamic_cast<QWidget *>(p.device()));
    }
    QColor c = t.secondary;
    c.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(box);
    p.setPen(t.secondary);
    // The letter scales with the icon: a box 28 high gives 12.6, cut to 12 pixels.
    p.setFont(pixelFont(int(box.height() * 0.45), 600));
    p.drawText(box, Qt::AlignCenter, functions::getCategoryFirstChar(fallbackName));
    p.restore();
}

// Type 2 is the credit row, which needs room for the bar and a second line. A missing type gets
// the common height; paintAssetRow makes the same test, so the two must change together.
int assetRowHeight(const Asset &asset) { return asset.type.value_or(0) == 2 ? kCreditRowHeight : kCommonRowHeight; }

// The box is measured from the text's baseline: it starts 12 above and ends 3 below. Its width is
// the text plus 4 on either side. Painter state is restored, which paintAssetRow relies on.
void paintNotIncountLabel(QPainter &p, const QPointF &leftBaseline, const Theme &t)
{
    const QFont f = pixelFont(10);
    const QString text = S::asset_not_count();
    const int w = QFontMetrics(f).horizontalAdvance(text) + 8;
    const QRectF box(leftBaseline.x(), leftBaseline.y() - 12, w, 15);
    QColor bg = t.hintColor;
    bg.setAlphaF(0.2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(box, 2, 2);
    p.setFont(f);
    p.setPen(t.hintColor);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

static void paintRowCard(QPainter &p, const QRect &r, bool last, const Theme &t, bool hover)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = t.cardColor;
    // QColor::darker lightens for factors below 100, so hovering brightens the card in a dark
    // theme and dims it slightly in a light one.
    if (hover)
        bg = bg.darker(t.dark ? 90 : 103);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawPath(base::roundedPath(QRectF(r), last ? base::buildRoundCorner(false, true) : base::CornerRadii{}));
    p.setPen(QPen(t.dividerColor, 0.5));
    // The divider sits on the row's top edge, and a pen 0.5 wide centred at 0.25 stays inside the
    // row. It starts at 56, where the row texts start.
    p.drawLine(QPointF(r.left() + 56, r.top() + 0.25), QPointF(r.right() - 12, r.top() + 0.25));
    p.restore();
}

// Font and pen are left changed on return, so a caller that goes on painting must set its own. The
// money width is measured before the name is laid out, because the amount is never shortened and
// the name gets what remains.
void paintAssetRow(QPainter &p, const QRect &r, const Asset &asset, const Theme &t, bool hover)
{
    paintRowCard(p, r, asset.lastInGroup, t, hover);
    const QString name = asset.name.value_or(QString());
    const bool credit = asset.type.value_or(0) == 2;
    // In a credit row the icon is centred on the first line (14 + 14 = 28) instead of on the whole
    // row. A common row 56 high also arrives at 14.
    const QRectF icon(r.left() + 16, r.top() + (credit ? 14 : (r.height() - 28) / 2.0), 28, 28);
    paintAssetIcon(p, icon, asset.icon.value_or(QString()), name, t);
    const int textLeft = r.left() + 56;
    const QString sign = CurrencyHelper::getAssetSign(&asset);
    const QString money = date_utils::formatMoney(asset.money.value_or(0), -1, sign);
    const QFont moneyFont = pixelFont(16, 600);
    const int moneyW = QFontMetrics(moneyFont).horizontalAdvance(money);
    // This is the vertical middle of the first line, not a baseline: the text boxes below reach 12
    // to each side of it.
    const int firstLineY = credit ? r.top() + 28 : r.top() + r.height() / 2;
    // Name, not-counted label, balance.
    const QFont nameFont = pixelFont(credit ? 16 : 15);
    // A row from 0 to 359 with an amount 80 wide leaves 359 - 16 - 80 - 12 - 56 = 195 for the
    // name, or 151 when 44 is kept for the not-counted label. On very narrow rows the name still
    // gets 20.
    const int nameMax = r.right() - 16 - moneyW - 12 - textLeft - (asset.incount.value_or(1) != 1 ? 44 : 0);
    const QString shownName = QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, qMax(20, nameMax));
    p.setFont(nameFont);
    p.setPen(t.textMain);
    const QRect nameBox(textLeft, firstLineY - 12, qMax(20, nameMax), 24);
    p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft, shownName);
    if (asset.incount.value_or(1) != 1) {
        // The label follows the shortened name, so the width is measured on the text really drawn.
        const int nw = QFontMetrics(nameFont).horizontalAdvance(shownName);
        paintNotIncountLabel(p, QPointF(textLeft + nw + 6, firstLineY + 5), t);
    }
    p.setFont(moneyFont);
    // No pen is set here: the name's colour still holds because the label painter restores the
    // state.
    p.drawText(QRect(r.right() - 16 - moneyW, firstLineY - 12, moneyW, 24), Qt::AlignVCenter | Qt::AlignRight, money);
    if (!credit)
        return;
    // Bar, then due day and available credit.
    const CreditAvailable avail = creditAvailable(asset);
    const QRectF bar(textLeft, r.top() + 44, r.right() - 16 - textLeft, 3);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor track = t.hintColor;
    track.setAlphaF(0.2);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(bar, 1.5, 1.5);
    // Without a limit, or with exactly nothing left, only the pale track shows.
    if (avail.hasLimit && avail.ratio > 0) {
        p.setBrush(avail.over ? base::getBillColor(0) : t.secondary);
        p.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * avail.ratio, bar.height()), 1.5, 1.5);
    }
    p.restore();
    const PayDate due = getPayDate(asset.getMoneyWithInstalment(), asset.creditInfo, asset.lastPayTime.value_or(-1),
                                   date_utils::fromSec(kclock::nowSec()).date());
    const int line2 = r.top() + 50;
    p.setFont(pixelFont(12));
    p.setPen(due.urgent ? base::getBillColor(0) : t.textSubtitle);
    p.drawText(QRect(textLeft, line2, r.width() / 2, 18), Qt::AlignVCenter | Qt::AlignLeft, due.text);
    const QString right = avail.hasLimit
        ? S::asset_credit_available() + QLatin1Char(':') + date_utils::formatMoney(avail.available, -1, sign)
        : S::asset_credit_no_limit();
    p.setPen(t.hintColor);
    p.drawText(QRect(r.left() + r.width() / 2, line2, r.right() - 16 - r.left() - r.width() / 2, 18),
               Qt::AlignVCenter | Qt::AlignRight, right);
}

// The text stays empty while a currency still needs converting, so that no partial sum appears. A
// header without groupMoney shows 0. The map is passed as a pointer into stat, or null when there
// is none.
QString groupMoneyText(const AssetStat &stat, const AssetItem &header)
{
    if (stat.needConvertCurrency())
        return QString();
    const CurrencyMap *map = stat.currencyMap ? &*stat.currencyMap : nullptr;
    const double v = header.groupMoney ? header.groupMoney->getMoneyInBase(map) : 0;
    return date_utils::formatMoney(v, -1, CurrencyHelper::getCommonCurrencySign());
}

void paintGroupHeader(QPainter &p, const QRect &r, const AssetStat &stat, const AssetItem &header, bool folded,
                      bool tappable, const Theme &t)
{
    // The top 12 units of the row are the gap to the group above and stay unpainted.
    const QRect card = r.adjusted(0, 12, 0, 0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    // An open header takes other corners than a folded one, because its rows continue the card
    // below.
    p.drawPath(base::roundedPath(QRectF(card), folded ? base::buildRoundCorner() : base::buildRoundCorner(true)));
    p.setFont(pixelFont(15, 600));
    p.setPen(t.textMain);
    p.drawText(card.adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, AssetStat::groupTitle(header.groupType));
    const int arrowW = tappable ? 22 : 0;
    p.setFont(pixelFont(15, 600));
    p.drawText(card.adjusted(0, 0, -16 - arrowW, 0), Qt::AlignVCenter | Qt::AlignRight, groupMoneyText(stat, header));
    if (tappable) {
        const QPointF c(card.right() - 22, card.center().y());
        p.setPen(QPen(t.hintColor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath a;
        // The arrow points right when folded and down when open. Its centre is 22 from the right
        // edge, and the amount above gave up 22 more units to stay clear of it.
        if (folded) {
            a.moveTo(c + QPointF(-2, -5));
            a.lineTo(c + QPointF(3, 0));
            a.lineTo(c + QPointF(-2, 5));
        } else {
            a.moveTo(c + QPointF(-5, -2));
            a.lineTo(c + QPointF(0, 3));
            a.lineTo(c + QPointF(5, -2));
        }
        p.setBrush(Qt::NoBrush);
        p.drawPath(a);
    }
    p.restore();
}

// A total of 0 or less paints nothing at all, not even the card. The total comes in as a positive
// number and is shown as a debt: 1200 appears as a negative 1200.
void paintInstallmentRow(QPainter &p, const QRect &r, double installTotal, const Theme &t)
{
    if (installTotal <= 0)
        return;
    paintRowCard(p, r, false, t, false);
    paintAssetIcon(p, QRectF(r.left() + 20, r.top() + (r.height() - 24) / 2.0, 24, 24),
                   QStringLiteral("assets/icons/ic_asset_installment.png"), S::installment_total(), t);
    p.setFont(pixelFont(14));
    p.setPen(t.textMain);
    p.drawText(r.adjusted(56, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, S::installment_total());
    p.drawText(r.adjusted(0, 0, -16, 0), Qt::AlignVCenter | Qt::AlignRight, date_utils::formatMoney(-installTotal));
}

TopHeaderTexts topHeaderTexts(const AssetStat &stat)
{
    const QString sign = CurrencyHelper::getBaseCurrencySign();
    TopHeaderTexts out;
    // Foreign money counts 0 until its price is known: no totals rather than wrong ones, and a
    // word that they wait, or that the prices could not be had. While they wait the net figure
    // shows what has a price; once they could not be had it says so too, since the money left
    // out would stay out.
    const bool converting = stat.needConvertCurrency();
    // A set priceFailed matters only while conversion is still needed; otherwise all three figures
    // are shown as amounts.
    const QString waiting = stat.priceFailed ? S::currency_convert_failed() : S::currency_converting();
    out.net = converting && stat.priceFailed ? waiting : date_utils::formatMoney(stat.getLeft(), -1, sign);
    out.total = converting ? waiting : date_utils::formatMoney(stat.getTotalMoney(), -1, sign);
    out.debt = converting ? waiting
                          : date_utils::formatMoney(Decimal::add(stat.getTotalCredit(), stat.debtLeft), -1, sign);
    return out;
}

// These rectangles serve both as tap areas and as the layout in paintTopHeader, so a change moves
// both together. They take the full row, not the card: with a height of 148 they run from 84 to
// 136.
QRect topHeaderTotalRect(const QRect &r) { return QRect(r.left(), r.top() + 84, r.width() / 2, r.height() - 96); }
QRect topHeaderDebtRect(const QRect &r)
{
    // The right half takes the remainder of an odd width, so no column is lost: 361 splits into
    // 180 and 181.
    return QRect(r.left() + r.width() / 2, r.top() + 84, r.width() - r.width() / 2, r.height() - 96);
}

void paintTopHeader(QPainter &p, const QRect &r, const AssetStat &stat, const Theme &t)
{
    const QRect card = r.adjusted(0, 12, 0, 0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    p.drawPath(base::roundedPath(QRectF(card), base::buildRoundCorner()));
    const TopHeaderTexts texts = topHeaderTexts(stat);
    p.setFont(pixelFont(12));
    p.setPen(t.textSubtitle);
    p.drawText(QRect(card.left() + 20, card.top() + 14, card.width() - 40, 18), Qt::AlignLeft | Qt::AlignVCenter,
               S::net_assets());
    p.setFont(pixelFont(22, 700));
    p.setPen(t.textMain);
    p.drawText(QRect(card.left() + 20, card.top() + 34, card.width() - 40, 32), Qt::AlignLeft | Qt::AlignVCenter,
               texts.net);
    // Draws one half: a small title with its amount 20 below, inside the same rectangle that is
    // used for taps.
    auto half = [&](const QRect &box, const QString &title, const QString &value) {
        p.setFont(pixelFont(12));
        p.setPen(t.textSubtitle);
        p.drawText(QRect(box.left() + 20, box.top(), box.width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter, title);
        p.setFont(pixelFont(16, 600));
        p.setPen(t.textMain);
        p.drawText(QRect(box.left() + 20, box.top() + 20, box.width() - 24, 24), Qt::AlignLeft | Qt::AlignVCenter, value);
    };
    half(topHeaderTotalRect(r), S::asset_total_amount(), texts.total);
    half(topHeaderDebtRect(r), S::asset_total_debt(), texts.debt);
    p.restore();
}

// The sheet is created without a parent, so the caller has to place it where it gets an owner.
// Rows for bank and initial amount appear only when the asset carries them.
QWidget *buildAssetInfoSheet(QWidget *, const Asset &asset, std::function<void()> onDelete)
{
    const Theme &t = AppTheme::current();
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("assetInfoSheet"));
    auto *col = new QVBoxLayout(sheet);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);
    col->addWidget(new SimpleSheetHeaderWidget(S::asset_detail_title()));
    auto *del = new KitButton(S::asset_delete_title(), KitButton::Kind::Outlined);
    del->setObjectName(QStringLiteral("assetDeleteButton"));
    del->setTextColor(t.errorColor);
    del->setOutlineColor(t.errorColor);
    // The button does no deleting itself and does not close the sheet; both are up to onDelete, of
    // which the lambda keeps a copy.
    QObject::connect(del, &KitButton::activated, sheet, [onDelete] {
        if (onDelete)
            onDelete();
    });
    ListTitleRow::Args withButton;
    withButton.trailingWidget = del;
    col->addWidget(new ListTitleRow(S::common_option(), std::nullopt, withButton));
    const qint64 stype = asset.stype.value_or(0);
    if ((stype == 12 || stype == 21) && asset.extra && asset.extra->bank && !asset.extra->bank->isEmpty())
        col->addWidget(new ListTitleRow(QStringLiteral("银行"), *asset.extra->bank, {}));
    // A stored -404 is treated like a missing amount and gets no row, while a real 0 is shown.
    if (asset.extra && asset.extra->initmoney && *asset.extra->initmoney != -404)
        col->addWidget(new ListTitleRow(QStringLiteral("创建时金额"), date_utils::formatMoney(*asset.extra->initmoney), {}));
    // A missing incount counts as 1, the same default as in paintAssetRow.
    col->addWidget(new ListTitleRow(S::account_in_count(),
                                    asset.incount.value_or(1) == 1 ? S::common_yes() : S::common_no(), {}));
    col->addWidget(new ListTitleRow(S::repeattast_sort_time(), date_utils::time2DateTime(asset.createtime.value_or(0)), {}));
    return sheet;
}

} // namespace asset_item

AssetItemWidget::AssetItemWidget(const Asset &asset, std::function<void(const Asset &)> onTap, QWidget *parent)
    : QWidget(parent), m_asset(asset), m_onTap(std::move(onTap))
{
    setAccessibleName(asset.name.value_or(QString()));
    // The member is tested because the parameter has been moved from. Without a tap handler the
    // row keeps the normal cursor and ignores releases.
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

QSize AssetItemWidget::sizeHint() const { return {320, asset_item::assetRowHeight(m_asset)}; }

void AssetItemWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    asset_item::paintAssetRow(p, rect(), m_asset, AppTheme::current());
}

void AssetItemWidget::mouseReleaseEvent(QMouseEvent *e)
{
    // A tap counts on release inside the row, so dragging off before letting go cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
        m_onTap(m_asset);
}

AssetIconWidget::AssetIconWidget(const QString &icon, const QString &localPath, int size, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_local(localPath), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void AssetIconWidget::paintEvent(QPaintEvent *)
{
    // With neither path set the widget stays blank; otherwise paintAssetIcon would draw its tinted
    // circle.
    if (m_local.isEmpty() && m_icon.isEmpty())
        return;
    QPainter p(this);
    // The local path wins over the network one, but both go through the same function, so it is
    // read as a packaged picture only if it begins with "assets/".
    asset_item::paintAssetIcon(p, QRectF(rect()), m_local.isEmpty() ? m_icon : m_local, QString(), AppTheme::current());
}
