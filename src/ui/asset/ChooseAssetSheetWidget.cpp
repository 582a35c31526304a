#include "ui/asset/ChooseAssetSheetWidget.h"

#include "core/eventbus/EventBus.h"
#include "core/network/api/AssetAPI.h"
#include "ui/asset/AssetHelper.h"
#include "ui/asset/AssetRefresh.h"
#include "core/functions.h"
#include "currency/CurrencyHelper.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/bill/EditorData.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <memory>

namespace {

// One tappable row of the sheet.
class AssetRowWidget : public QWidget {
public:
    AssetRowWidget(const std::optional<Asset> &asset, bool guide, std::function<void()> onTap)
        : m_asset(asset), m_guide(guide), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(guide ? 200 : 60);
        setAccessibleName(text());
    }
    QString text() const
    {
        if (m_guide)
            return S::choose_asset_empty_tips();
        return m_asset ? m_asset->name.value_or(QString()) : S::choose_asset_none();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), t.cardColor);
        QFont f = font();
        if (m_guide) {
            f.setPixelSize(13);
            p.setFont(f);
            p.setPen(t.hintColor);
            p.drawText(rect().adjusted(0, 44, 0, -100), Qt::AlignHCenter | Qt::AlignTop, text());
            f.setPixelSize(15);
            p.setFont(f);
            p.setPen(t.secondary);
            p.drawText(rect().adjusted(0, 0, 0, -44), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("+ 添加新账户"));
            return;
        }
        const QRectF icon(16, (height() - 32) / 2.0, 32, 32);
        QColor c = t.hintColor;
        c.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(icon);
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(t.textSubtitle);
        p.drawText(icon, Qt::AlignCenter, m_asset ? functions::getCategoryFirstChar(m_asset->name) : QStringLiteral("无"));
        f.setPixelSize(16);
        p.setFont(f);
        p.setPen(t.textMain);
        const QRectF nameBox(60, 0, width() - 200, height());
        p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(nameBox.width())));
        if (m_asset) {
            f.setBold(true);
            f.setPixelSize(15);
            p.setFont(f);
            const QString money = date_utils::formatMoney(m_asset->getMoneyWithInstalment(), -1,
                                                          CurrencyHelper::getAssetSign(&*m_asset));
            p.drawText(QRectF(width() - 156, 0, 140, height()), Qt::AlignVCenter | Qt::AlignRight, money);
        }
        p.setPen(QPen(t.dividerColor, 0.5));
        p.drawLine(QPointF(60, height() - 0.5), QPointF(width(), height() - 0.5));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::optional<Asset> m_asset;
    bool m_guide;
    std::function<void()> m_onTap;
};

} // namespace

void ChooseAssetSheetWidget::openSheet(QWidget *from, const Options &o, OnChoose onChoose)
{
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ChooseAssetSheetWidget(
        [sheetRef, onChoose = std::move(onChoose)](const std::optional<Asset> &chosen) {
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
            if (onChoose)
                onChoose(chosen);
        },
        o);
    *sheetRef = sheet;
    base::showSheet(from, sheet);
}

ChooseAssetSheetWidget::ChooseAssetSheetWidget(OnChoose onChoose, const Options &o, QWidget *parent)
    : AbsListSheet<std::optional<Asset>>(Fields{o.title, std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
    , m_o(o)
{
    EventBus::instance().addListener(QStringLiteral("asset.submit"), [this](const QVariant &) { loadData(); }, this);
}

ChooseAssetSheetWidget::~ChooseAssetSheetWidget()
{
    EventBus::instance().removeOwner(this);
}

QList<std::optional<Asset>> ChooseAssetSheetWidget::_filterList(const QList<Asset> &assets) const
{
    QList<std::optional<Asset>> out;
    QList<Asset> sorted;
    for (const Asset &a : assets) {
        const qint64 type = a.type.value_or(0);
        if (type != 5 && type != 6)
            sorted.append(a);
    }
    if (sorted.isEmpty()) {
        out.append(std::nullopt);  // the empty-list guide
        return out;
    }
    Asset::sortAssetByType(sorted);
    if (m_o.canChooseNull)
        out.append(std::nullopt);
    for (const Asset &a : sorted)
        if (m_o.assetType == -1 || a.type.value_or(0) == m_o.assetType)
            out.append(a);
    return out;
}

QCoro::Task<QList<std::optional<Asset>>> ChooseAssetSheetWidget::loadFromDB()
{
    co_return _filterList(editor_data::listChoosableAssets(editor_data::userId()));
}

QCoro::Task<bool> ChooseAssetSheetWidget::needRefresh(const QList<std::optional<Asset>> &local)
{
    // Nobody logged in has no accounts on the server.
    if (!editor_data::isLoggedIn())
        co_return false;
    co_return local.size() <= 1 || functions::isExpired(asset_refresh::stampKey(), asset_refresh::kRefreshIntervalMs);
}

QCoro::Task<std::optional<QList<std::optional<Asset>>>> ChooseAssetSheetWidget::loadFromAPI()
{
    QPointer<ChooseAssetSheetWidget> self(this);
    const QString uid = editor_data::userId();
    const APIResult<QList<Asset>> r = co_await AssetAPI().list(uid, 0);
    if (!r.isSuccess())
        co_return std::nullopt;
    const QList<Asset> assets = r.data.value_or(QList<Asset>());
    // The asset list's save path: card data kept locally survives the refresh.
    const bool stored = asset_refresh::saveList(uid, assets, 0);
    if (!self)
        co_return std::nullopt;
    // What is stored now, so that an account kept for a bill waiting for sync shows its balance.
    co_return _filterList(stored ? editor_data::listChoosableAssets(uid) : assets);
}

QWidget *ChooseAssetSheetWidget::buildItem(const std::optional<Asset> &item, int)
{
    const bool guide = !item && items.size() == 1;
    QPointer<ChooseAssetSheetWidget> self(this);
    return new AssetRowWidget(item, guide, [self, item, guide] {
        if (!self)
            return;
        if (guide) {
            self->chooseAssetAddType();
            return;
        }
        if (self->m_onChoose)
            self->m_onChoose(item);
    });
}

QList<ActionItem> ChooseAssetSheetWidget::buildActions()
{
    if (items.size() <= 1)
        return {};
    return {ActionItem{S::common_add(), KIcon::None, [this] { chooseAssetAddType(); }}};
}

void ChooseAssetSheetWidget::chooseAssetAddType()
{
    AssetHelper::chooseAssetAddType(this, false);
}
