#pragma once
#include "bean/AssetTypeWrapper.h"
#include "bean/Bank.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QLineEdit>
#include <functional>
#include <optional>

// The asset types the server offers, under headings; a bank sub-type (12, 21) asks for the bank
// in a second sheet. Kept locally and refreshed at most every 12 hours. The caller's callback
// closes the sheet.
class ChooseAssetTypeSheet : public AbsListSheet<AssetTypeWrapper> {
    Q_OBJECT
public:
    using OnChoose = std::function<void(QWidget *sheet, const AssetType &type, const std::optional<Bank> &bank)>;
    ChooseAssetTypeSheet(OnChoose onChoose, const QString &title, QWidget *parent = nullptr);
    static bool needBank(const AssetType &type);
    void chooseType(const AssetType &type);

protected:
    QCoro::Task<QList<AssetTypeWrapper>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<AssetTypeWrapper> &local) override;
    QCoro::Task<std::optional<QList<AssetTypeWrapper>>> loadFromAPI() override;
    QWidget *buildTitle(const QString &title, const std::optional<QString> &subtitle) override;
    QWidget *buildItem(const AssetTypeWrapper &item, int index) override;

private:
    OnChoose m_onChoose;
};

// A one-line search field with a search icon and an underline that thickens while focused.
class SearchBankInputWidget : public QWidget {
    Q_OBJECT
public:
    SearchBankInputWidget(std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLineEdit *m_field;
};

// The banks, searched in the local table as the user types (300 ms pause, latest input wins);
// the list always ends with the "missing bank" feedback row (an empty entry).
class ChooseBankSheet : public AbsListSheet<std::optional<Bank>> {
    Q_OBJECT
public:
    ChooseBankSheet(std::function<void(const Bank &)> onChoose, QWidget *parent = nullptr);
    SearchBankInputWidget *searchInput() const { return m_search; }
    qint64 requestId() const { return m_requestId; }

protected:
    QCoro::Task<QList<std::optional<Bank>>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<std::optional<Bank>> &local) override;
    QCoro::Task<std::optional<QList<std::optional<Bank>>>> loadFromAPI() override;
    void onGetData(const std::optional<QList<std::optional<Bank>>> &list) override;
    QWidget *buildTitle(const QString &title, const std::optional<QString> &subtitle) override;
    QWidget *buildItem(const std::optional<Bank> &item, int index) override;

private:
    void _onSearchInputChanged(const QString &text);
    QCoro::Task<> _search(QString text, qint64 id);
    static QList<std::optional<Bank>> wrap(const QList<Bank> &banks);
    std::function<void(const Bank &)> m_onChoose;
    QList<Bank> m_all;
    qint64 m_requestId;
    SearchBankInputWidget *m_search = nullptr;
};

// A grid of the days of a month, 7 a row; the selected day on the accent colour. The caller's
// callback closes the sheet.
class ChooseDateSheet : public QWidget {
    Q_OBJECT
public:
    ChooseDateSheet(std::function<void(int day)> onChoose, const QString &title, int selectedDay, int dayCount,
                    QWidget *parent = nullptr);
    QWidget *cellOf(int day) const;
    static double cellAspectRatio(int windowWidth, bool landscape);
};
