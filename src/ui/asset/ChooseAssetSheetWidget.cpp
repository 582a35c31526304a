/*
 * Offers the user's accounts in a sheet and hands the picked one, or none, to a callback. Entries
 * are optional assets: a value is an account, an empty optional is the "no account" row, or the
 * guide to adding one when it stands alone. loadFromDB() gives the stored list, needRefresh()
 * judges whether that is enough, and loadFromAPI() asks the server, stores the answer and gives a
 * new list. Both lists pass through _filterList(), so they obey the same options. An
 * "asset.submit" event loads the list again.
 */
#include "ui/asset/ChooseAssetSheetWidget.h"

#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/AssetAPI.h"
#include "texts/S.h"
#include "ui/asset/AssetHelper.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/Overlay.h"
#include "ui/bill/EditorData.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/icons/KitIcons.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <memory>

namespace {

// The guide's column: margin, picture, gap, tips, gap, add line, margin.
constexpr int kGuideMargin = 44, kGuidePicture = 80, kGuideGap = 8, kGuideTips = 18, kGuideAdd = 22;
// 44 + 80 + 8 puts the tips at 132, and 132 + 18 + 8 puts the add line at 158. With that line's 22
// and the lower margin the guide is 158 + 22 + 44 = 224 high.
constexpr int kGuideTipsTop = kGuideMargin + kGuidePicture + kGuideGap;
constexpr int kGuideAddTop = kGuideTipsTop + kGuideTips + kGuideGap;

// The row that picks no account, or, alone in the list, the guide to adding one.
class NoAssetRow : public QWidget {
public:
    NoAssetRow(bool guide, std::function<void()> onTap) : m_guide(guide), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(guide ? kGuideAddTop + kGuideAdd + kGuideMargin : 60);
        setAccessibleName(guide ? S::choose_asset_empty_tips() : S::choose_asset_none());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), t.cardColor);
        if (m_guide) {
            const QPixmap pic = kit_icons::picture(QStringLiteral("assets/guide/no_data.svg"),
                                                   QSize(kGuidePicture, kGuidePicture), devicePixelRatioF());
            p.drawPixmap(QPointF((width() - kGuidePicture) / 2.0, kGuideMargin), pic);
            p.setFont(t.bodySmall.font());
            p.setPen(t.bodySmall.color);
            p.drawText(QRect(0, kGuideTipsTop, width(), kGuideTips), Qt::AlignCenter,
                       S::choose_asset_empty_tips());
            p.setFont(pixelFont(15));
            p.setPen(t.secondary);
            p.drawText(QRect(0, kGuideAddTop, width(), kGuideAdd), Qt::AlignCenter,
                       QStringLiteral("+ 添加新账户"));
            return;
        }
        const QPixmap pic = kit_icons::picture(QStringLiteral("assets/icons/ic_asset_none.png"),
                                               QSize(28, 28), devicePixelRatioF());
        p.drawPixmap(QPointF(16, (height() - 28) / 2.0), pic);
        p.setFont(pixelFont(16));
        p.setPen(t.textMain);
        p.drawText(QRect(56, 0, width() - 72, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   S::choose_asset_none());
        p.setPen(QPen(t.dividerColor, 0.5));
        p.drawLine(QPointF(56, height() - 0.5), QPointF(width(), height() - 0.5));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release counts only with the left button and inside the row, so sliding off before
        // letting go cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    bool m_guide;
    std::function<void()> m_onTap;
};

} // namespace

void ChooseAssetSheetWidget::openSheet(QWidget *from, const Options &o, OnChoose onChoose)
{
    // The callback has to close the sheet but is made before the sheet exists. It therefore shares
    // a holder that is filled right after construction, before the sheet is shown; the QPointer
    // inside reads null once the sheet is gone.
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
    // The listener captures this, so it must not outlast the sheet.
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
    // With accounts of types 1, 2 and 5, canChooseNull set and no type filter (-1), the result is
    // the null entry followed by two accounts.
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
    // A list of at most one entry, such as the guide alone, asks the server however fresh the
    // stamp is. A longer one waits until the stamp has outlived 43200000 ms, which is 12 hours.
    co_return local.size() <= 1 || functions::isExpired(asset_refresh::stampKey(), asset_refresh::kRefreshIntervalMs);
}

QCoro::Task<std::optional<QList<std::optional<Asset>>>> ChooseAssetSheetWidget::loadFromAPI()
{
    QPointer<ChooseAssetSheetWidget> self(this);
    const QString uid = editor_data::userId();
    // Taken before the request: saveList() needs the state from then to tell which accounts
    // changed here while the answer was on its way.
    const asset_refresh::LocalState asked = asset_refresh::localState(uid);
    const APIResult<QList<Asset>> r = co_await AssetAPI().list(uid, 0);
    // A failure gives no list at all, while a success without data goes on to saveList() as an
    // empty list.
    if (!r.isSuccess())
        co_return std::nullopt;
    const QList<Asset> assets = r.data.value_or(QList<Asset>());
    // The asset list's save path: card data kept locally survives the refresh.
    const bool stored = asset_refresh::saveList(uid, assets, 0, asked);
    // Checked only after saving, so the answer is stored even if the sheet was closed meanwhile.
    if (!self)
        co_return std::nullopt;
    // What is stored now, so that an account changed here since the request shows its balance.
    co_return _filterList(stored ? editor_data::listChoosableAssets(uid) : assets);
}

QWidget *ChooseAssetSheetWidget::buildItem(const std::optional<Asset> &item, int)
{
    QPointer<ChooseAssetSheetWidget> self(this);
    // An account is the asset list's own row.
    if (item)
        return new AssetItemWidget(*item, [self](const Asset &a) {
            if (self && self->m_onChoose)
                self->m_onChoose(a);
        });
    const bool guide = items.size() == 1;
    // The role is fixed when the row is built: as the guide it leads to adding an account,
    // otherwise it reports an empty choice.
    return new NoAssetRow(guide, [self, guide] {
        if (!self)
            return;
        if (guide)
            self->chooseAssetAddType();
        else if (self->m_onChoose)
            self->m_onChoose(std::nullopt);
    });
}

QList<ActionItem> ChooseAssetSheetWidget::buildActions()
{
    // With one entry or none there is no add button; a lone guide row opens the same type chooser
    // itself.
    if (items.size() <= 1)
        return {};
    return {ActionItem{S::common_add(), KIcon::None, [this] { chooseAssetAddType(); }}};
}

void ChooseAssetSheetWidget::chooseAssetAddType()
{
    AssetHelper::chooseAssetAddType(this, false);
}
