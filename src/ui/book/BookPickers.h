#pragma once
#include "bean/BookType.h"
#include "ui/widget/sheet/ListSheet.h"

#include <functional>

// The preset covers of the server (kept locally for a day), a blank cover ("-") and, when an
// action is given, the upload of a picture of the user's own. The opener closes the sheet.
class ChooseBookCoverSheet : public AbsListSheet<QString> {
    Q_OBJECT
public:
    ChooseBookCoverSheet(std::function<void(const QString &cover)> onChoose, std::function<void()> onCustom = {},
                         QWidget *parent = nullptr);
    static constexpr qint64 kRefreshMs = 86400000;
    static inline const QString kStampKey = QStringLiteral("book_cover_refreshv2");
    static QString customSampleUrl();
    bool _enableCustom() const { return bool(m_onCustom); }
    // The cells now in the grid (custom, blank, then the covers).
    QList<QWidget *> cells() const;
    void tapCustom();

protected:
    QCoro::Task<QList<QString>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<QString> &local) override;
    QCoro::Task<std::optional<QList<QString>>> loadFromAPI() override;
    QWidget *buildItem(const QString &item, int index) override;
    int itemCount() const override;
    QWidget *buildItemAt(int index) override;

private:
    std::function<void(const QString &)> m_onChoose;
    std::function<void()> m_onCustom;
    QWidget *m_gridHost = nullptr;
};

// The server's book types (kept locally, asked again after two hours).
class ChooseBookTypeSheet : public AbsListSheet<BookType> {
    Q_OBJECT
public:
    ChooseBookTypeSheet(const QString &title, std::function<void(const BookType &)> onChoose, QWidget *parent = nullptr);
    static constexpr qint64 kRefreshMs = 7200000;
    static inline const QString kStampKey = QStringLiteral("book_type_refresh");

protected:
    QCoro::Task<QList<BookType>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<BookType> &local) override;
    QCoro::Task<std::optional<QList<BookType>>> loadFromAPI() override;
    QWidget *buildItem(const BookType &item, int index) override;

private:
    std::function<void(const BookType &)> m_onChoose;
};
