#pragma once
#include "core/UiSeams.h"
#include "core/async/Detach.h"
#include "ui/common/Icons.h"
#include "ui/theme/Theme.h"
#include "utils/logger.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class Overlay;
class QScrollArea;
class QVBoxLayout;
class ActivityIndicator;

namespace base {
// Opens content as a bottom sheet of the window holding context. Desktop windows: at most half
// the width and 80 % of the height; otherwise the full width, and with isFullHeight between 40 %
// and 80 % of the height; without it at most 9/16 of the height.
Overlay *showSheet(QWidget *context, QWidget *content, bool isFullHeight = false);
} // namespace base

// One button of a sheet's title row.
struct ActionItem {
    QString label;
    KIcon icon = KIcon::None;
    std::function<void()> onTap;
};

// The non-generic part of every list sheet: title row, scrolling rows, empty placeholder and the
// spinner shown while a load is under way.
class ListSheetBase : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        std::optional<QString> title;
        std::optional<QString> subtitle;
        bool shrinkWrap = false;
    };
    explicit ListSheetBase(const Fields &f, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isSpinnerVisible() const;
    // Row widgets now shown (the placeholder counts as one row; painted rows are not widgets).
    int rowCountShown() const { return m_rowsShown; }
    QWidget *rowAt(int i) const;

    QSize sizeHint() const override;

protected:
    virtual QWidget *buildTitle(const QString &title, const std::optional<QString> &subtitle);
    virtual QList<ActionItem> buildActions() { return {}; }
    virtual QWidget *buildEmptyPlaceHolder() { return nullptr; }
    virtual TextStyle getTitleStyle(const Theme &t) const { return t.bodyMedium.withSize(18).withWeight(600); }
    // The title as shown; it may depend on the loaded rows and is refreshed with the actions.
    virtual QString shownTitle(const QString &title) const { return title; }
    QWidget *buildActionButton(const ActionItem &item);

    virtual int itemCount() const = 0;
    virtual QWidget *buildItemAt(int index) = 0;
    // Long lists paint their rows in a view of their own instead of a widget per item: a sheet
    // that returns one here gets fillPaintedRows on each rebuild, and buildItemAt is not used.
    virtual QWidget *buildPaintedRows() { return nullptr; }
    virtual void fillPaintedRows() {}
    virtual bool needLoad() const = 0;
    virtual void startFirstLoad() = 0;

    void setLoading(bool on);
    // Rebuilds the rows from the items (and the title's text and actions, which may depend on them).
    void rebuildRows();
    void refreshActions();
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    Fields m_fields;
    quint64 m_generation = 0;

private:
    void ensureBuilt();
    bool m_built = false;
    bool m_firstShown = false;
    bool m_loading = true;
    QVBoxLayout *m_rows = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_painted = nullptr;
    ActivityIndicator *m_spinner = nullptr;
    QWidget *m_titleRow = nullptr;
    int m_rowsShown = 0;
};

// A list sheet over items of type T. Concrete sheets supply the rows and the three load hooks;
// the sheet shows the local rows first, then asks the server when needRefresh says so.
// A failing load is shown as a toast, stops the spinner and keeps the rows on screen; a reload
// started meanwhile supersedes the older one, whose results are dropped.
template<typename T>
class AbsListSheet : public ListSheetBase {
public:
    AbsListSheet(const Fields &f, std::optional<QList<T>> presetItems = std::nullopt, QWidget *parent = nullptr)
        : ListSheetBase(f, parent)
        , m_preset(presetItems.has_value())
    {
        if (presetItems)
            items = *presetItems;
    }

    QList<T> items;

    // The load sequence; sheets call it again to reload.
    void loadData() { ::async::startDetached(runLoad(), "list sheet load"); }

protected:
    virtual QCoro::Task<QList<T>> loadFromDB() = 0;
    virtual QCoro::Task<bool> needRefresh(const QList<T> &local) = 0;
    virtual QCoro::Task<std::optional<QList<T>>> loadFromAPI() = 0;
    virtual QWidget *buildItem(const T &item, int index) = 0;

    // Replaces the rows when a list is given (absent keeps them) and rebuilds.
    virtual void onGetData(const std::optional<QList<T>> &list)
    {
        if (list)
            items = *list;
        rebuildRows();
    }

    int itemCount() const override { return int(items.size()); }
    QWidget *buildItemAt(int i) override { return buildItem(items.at(i), i); }
    bool needLoad() const override { return !m_preset; }
    void startFirstLoad() override { loadData(); }

private:
    QCoro::Task<> runLoad()
    {
        QPointer<ListSheetBase> self(this);
        const quint64 gen = ++m_generation;
        auto current = [&] { return self && m_generation == gen; };
        setLoading(true);
        try {
            QList<T> local = co_await loadFromDB();
            if (!current())
                co_return;
            onGetData(local);
            const bool due = co_await needRefresh(local);
            if (!current())
                co_return;
            logger::d(QStringLiteral("=========needRefresh ") + (due ? QStringLiteral("true") : QStringLiteral("false")));
            setLoading(due);
            if (!due)
                co_return;
            std::optional<QList<T>> remote = co_await loadFromAPI();
            if (!current())
                co_return;
            setLoading(false);
            onGetData(remote);
        } catch (const std::exception &e) {
            if (!current())
                co_return;
            logger::w(QStringLiteral("list sheet load failed: ") + QString::fromUtf8(e.what()));
            failLoad();
        } catch (...) {
            if (!current())
                co_return;
            failLoad();
        }
    }

    void failLoad()
    {
        setLoading(false);
        rebuildRows();
        seams::showToast(QStringLiteral("请求失败，请稍后重试"), true);
    }

    bool m_preset;
};

// A list of text options; onSelect gets the index and the text. It does not close itself.
// iconSvg: network addresses of SVG pictures, one per option, shown at the start of the rows.
class SimpleOptionListSheet : public AbsListSheet<QString> {
    Q_OBJECT
public:
    SimpleOptionListSheet(const QStringList &options, const std::optional<QString> &title,
                          std::function<void(int, const QString &)> onSelect, const QStringList &hints = {},
                          std::function<QWidget *(int index)> builder = {}, QWidget *parent = nullptr);
    // Named extras of the option rows; set before the sheet is shown.
    void setIconSvg(const QStringList &iconSvg) { m_iconSvg = iconSvg; }
    void setTitleStyle(const std::optional<TextStyle> &style) { m_titleStyle = style; }
    static constexpr int kIconSize = 24;

protected:
    QCoro::Task<QList<QString>> loadFromDB() override { co_return items; }
    QCoro::Task<bool> needRefresh(const QList<QString> &) override { co_return false; }
    QCoro::Task<std::optional<QList<QString>>> loadFromAPI() override { co_return std::nullopt; }
    QWidget *buildItem(const QString &item, int index) override;

private:
    std::function<void(int, const QString &)> m_onSelect;
    QStringList m_hints;
    std::function<QWidget *(int)> m_builder;
    QStringList m_iconSvg;
    std::optional<TextStyle> m_titleStyle;
};
