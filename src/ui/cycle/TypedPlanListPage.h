#pragma once
#include "core/eventbus/EventBus.h"
#include "ui/cycle/PlanListPage.h"
#include "ui/cycle/PlanListPresenter.h"

#include <QPointer>
#include <memory>

// What the installment and repeating bill lists share: their rows of T, the presenter built from
// the hooks a list gives, the event after which the list reads its table again, and the sort
// state. A list adds its cards, tips, menu rows and the page that "+ 添加" opens.
template<typename T>
class TypedPlanListPage : public PlanListPage {
public:
    ~TypedPlanListPage() override { EventBus::instance().removeListener(m_eventHandle); }
    const QList<T> &items() const { return m_items; }
    PlanListPresenter<T> *presenter() const { return m_presenter.get(); }

    void onGetList(const std::optional<QList<T>> &list)
    {
        if (list) {
            m_items = *list;
            rebuild();
        }
        delivered();
    }

protected:
    // refreshEvent: sent when a row was changed elsewhere; lastColumn: the highest sort column
    // (any other stored column reads as column 0).
    TypedPlanListPage(std::function<void()> onLoadFinished, QWidget *parent, const QString &refreshEvent, qint64 lastColumn)
        : PlanListPage(std::move(onLoadFinished), parent)
        , m_lastColumn(lastColumn)
    {
        QPointer<TypedPlanListPage> self(this);
        m_eventHandle = EventBus::instance().addListener(refreshEvent, [self](const QVariant &) {
            if (self && self->m_presenter) {
                self->m_presenter->refreshLocal();
                self->reloadLocal();
            }
        });
    }

    virtual typename PlanListPresenter<T>::Hooks presenterHooks() const = 0;

    void createPresenter() override
    {
        QPointer<TypedPlanListPage> self(this);
        m_presenter = std::make_unique<PlanListPresenter<T>>(presenterHooks(), [self](const std::optional<QList<T>> &list) {
            if (self)
                self->onGetList(list);
        });
    }

    QCoro::Task<> runLoad() override
    {
        if (m_presenter)
            co_await m_presenter->loadList();
    }

    int itemCount() const override { return int(m_items.size()); }

    qint64 currentSortColumn() const override
    {
        const qint64 c = m_presenter ? m_presenter->sortFilter().column : 0;
        return c >= 0 && c <= m_lastColumn ? c : 0;
    }

    bool currentSortAsc() const override { return m_presenter && m_presenter->sortFilter().ascSort; }

    void sortBy(qint64 column) override
    {
        if (m_presenter)
            m_presenter->sortBy(column);
    }

    QList<T> m_items;

private:
    qint64 m_lastColumn;
    std::unique_ptr<PlanListPresenter<T>> m_presenter;
    quint64 m_eventHandle = 0;
};
