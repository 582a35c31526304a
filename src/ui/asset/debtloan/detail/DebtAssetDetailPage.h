#pragma once
#include "ui/asset/detail/AssetDetailPage.h"

// The detail page of a debt or loan: what is left, the loan data, its bills in one group, and
// repaying, adding to and finishing (or reopening) it.
class DebtAssetDetailPage : public AbsAssetDetailPage {
    Q_OBJECT
public:
    explicit DebtAssetDetailPage(const Asset &asset, QWidget *parent = nullptr);

    static QString _getTitle(const Asset &asset);
    bool _isDebt() const { return asset().stype.value_or(0) == 51; }
    bool isFinishing() const { return m_finishing; }
    // The header cells as (caption, value), top first.
    QList<QPair<QString, QString>> headerCells() const;
    void _beforeFinish();
    QCoro::Task<> _doFinish();

protected:
    std::unique_ptr<AbsRangeBillList> makeBillList(const Asset &asset) const override;
    bool inOutGroups() const override { return false; }
    int headerHeight(int width) const override;
    void paintHeader(QPainter &p, const QRect &r) const override;
    QList<QWidget *> getActions() override;
    QWidget *buildBottomActions() override;
    void onAssetAdopted() override;

private:
    void fillBottom();
    bool isFinished() const { return asset().status.value_or(0) == 1; }

    QPointer<QWidget> m_bottom;
    bool m_bottomFinished = false; // the state the bottom buttons were built for
    bool m_finishing = false;
};
