#pragma once
#include "bean/BookConfig.h"
#include "bean/BookMember.h"
#include "bean/BookType.h"
#include "bean/IBean.h"

#include <QObject>
#include <vector>

class DateFilter;
class User;

// A ledger. Id -1 is the local default book, -404 the demonstration books.
class Book : public IBean {
public:
    explicit Book(std::optional<qint64> bookid = std::nullopt) : bookid(bookid) {}

    std::optional<qint64> bookid;
    std::optional<QString> userid;
    std::optional<QString> name;
    std::optional<QString> cover;
    std::optional<qint64> createtimeInSec;
    std::optional<qint64> sort = 0;
    std::optional<qint64> type;
    std::optional<qint64> visible = 1;
    std::optional<qint64> membercount = 1;
    std::optional<QString> typeName;
    std::optional<QString> memberId;
    std::optional<BookConfig> config;
    std::optional<std::vector<BookMember>> members;

    static std::optional<Book> fromJson(const Json &m);
    // Also the row form; "config" is JSON text ("null" without a range).
    Json toJson() const override;
    QVariant dbID() const override { return bookid ? QVariant(*bookid) : QVariant(); }

    // The local default book; localised texts when a context is given.
    static Book newDefaultBook(const QObject *context = nullptr);
    static QList<Book> buildDemoList(const QObject *context = nullptr);
    static QString buildCoverImageUrl(const QString &coverKey);
    static QString defaultCoverUrl();

    QString getCover() const;
    bool isPureCover() const;
    bool isOwner() const;
    bool isBookOwner(const QString &userId) const { return userid == userId; }
    bool isMember() const;
    bool canUser(const QString &userId) const;
    static double getBookRatio(QObject *context, int columnCount);
};
