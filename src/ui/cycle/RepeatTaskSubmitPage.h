#pragma once
#include "bean/Asset.h"
#include "bean/Book.h"
#include "bean/Category.h"
#include "bean/RepeatTask.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <QPair>
#include <optional>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class KitButton;
class ImagePanelWidget;
class ImageIndicator;
class BillFlagSettingWidget;
namespace cycle_views {
class ValueRow;
}

// The form of one repeating bill: the bill template and its schedule, with save, and for a stored
// task pause/resume and delete. The form works on its own copy; the stored task changes only
// once the server has accepted.
class RepeatTaskSubmitPage : public BasePage {
    Q_OBJECT
public:
    explicit RepeatTaskSubmitPage(const std::optional<RepeatTask> &task, QWidget *parent = nullptr);

    // Form values (tests and the pickers set them as a person's choices would).
    std::optional<QString> start;
    std::optional<RepeatConfig> rule;
    std::optional<RepeatEnd> end;
    std::optional<Book> book;
    qint64 billType = -1;
    std::optional<Category> category;
    std::optional<Asset> fromAsset;
    std::optional<Asset> toAsset;
    QPair<double, double> pair{0, 0};
    std::optional<QString> time;
    int flags = 0;

    const std::optional<RepeatTask> &task() const { return m_task; }
    QLineEdit *remarkField() const { return m_remark; }
    ImagePanelWidget *imagePanel() const { return m_panel; }
    KitButton *saveButton() const { return m_save; }
    KitButton *pauseButton() const { return m_pause; }
    void refresh();
    cycle_views::ValueRow *row(const QString &name) const;
    void setType(qint64 type);

    // The task to send, or a refusal shown as a toast (nothing then changes).
    std::optional<RepeatTask> _buildTask();
    void _onSave();
    QCoro::Task<> _doSave(RepeatTask task);
    void _startToggle();
    QCoro::Task<> _toggle();
    void _startDelete();
    QCoro::Task<> _doDelete();

    static QString _parseDateTime(const QString &time);
    // (deducting amount, receiving amount) of the pair for the type.
    static QPair<double, double> getMoneyForAsset(qint64 type, QPair<double, double> pair);
    static QString getMoneyHintText(qint64 type, QPair<double, double> pair, const QString &sign);
    // The warning that the rate is taken when the bills are made: when the receiving account (or
    // else the deducting one) is kept in a currency other than the base one. Empty otherwise.
    static QString getMultipleCurrencyHint(const std::optional<Asset> &from, const std::optional<Asset> &to);

private:
    void build();
    QCoro::Task<> _loadInitData();
    void chooseStart();
    void chooseRule();
    void chooseEnd();
    void chooseBook();
    void chooseType();
    void chooseCategory();
    void chooseAccount(bool receiving);
    void chooseMoney();
    void chooseTime();

    std::optional<RepeatTask> m_task;
    QVBoxLayout *m_form = nullptr;
    QLineEdit *m_remark = nullptr;
    ImagePanelWidget *m_panel = nullptr;
    KitButton *m_save = nullptr;
    KitButton *m_pause = nullptr;
    cycle_views::ValueRow *m_startRow = nullptr, *m_ruleRow = nullptr, *m_endRow = nullptr, *m_bookRow = nullptr,
                          *m_typeRow = nullptr, *m_fromRow = nullptr, *m_toRow = nullptr, *m_moneyRow = nullptr,
                          *m_timeRow = nullptr, *m_imageRow = nullptr;
    QLabel *m_moneyHint = nullptr;
    ImageIndicator *m_imageIndicator = nullptr;
    BillFlagSettingWidget *m_flagRow = nullptr;
    bool m_timeRowShown = false;
    bool m_saving = false;
    bool m_toggling = false;
};
