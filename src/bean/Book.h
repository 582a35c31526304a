#pragma once
#include "bean/IBean.h"

#include <QObject>
#include <vector>

class DateFilter;
class User;

// A book's configuration: "range" makes a month start on day N ("m" + N) or makes the book
// count by year ("y").
class BookConfig {
public:
    explicit BookConfig(const std::optional<QString> &range = std::nullopt);

    std::optional<QString> range;
    // 1 ordinary month, N > 1 months start on day N, -1 counts by year.
    qint64 startDay = 0;

    // Absent for an absent or empty map.
    static std::optional<BookConfig> fromJson(const Json &m);
    // Absent unless a range is set.
    std::optional<Json> toJson() const;
    void setRangeValue(const std::optional<QString> &text);
    bool isCustomMonth() const { return range && range->startsWith(QLatin1Char('m')); }
    static std::optional<QString> buildRangeValue(qint64 day);

    // [first second, last second] of the book month of year/month. A book that counts by year
    // gets the calendar month.
    static QList<qint64> getTimeRangeInSec(qint64 year, qint64 month, const std::optional<BookConfig> &config);
    static QList<qint64> getTimeRangeByDateFilter(const DateFilter &filter, const std::optional<BookConfig> &config);
    // "MM-dd~MM-dd" of a custom book month (years in front when not the current year).
    static std::optional<QString> getRangDisplay(const std::optional<BookConfig> &config, qint64 year, qint64 month);
};

// One member of a shared book.
class BookMember : public IBean {
public:
    BookMember() = default;
    BookMember(std::optional<QString> id, std::optional<QString> name, std::optional<QString> avatar,
               std::optional<qint64> bookid);

    // Book id in decimal followed by the member id.
    QString pkey;
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> avatar;
    std::optional<qint64> bookid;

    static std::optional<BookMember> fromJson(const Json &m);
    static std::optional<BookMember> fromUser(const User *user);
    Json toJson() const override;
    QVariant dbID() const override { return pkey; }
};

// One entry of the server's list of book types.
class BookType : public IBean {
public:
    std::optional<qint64> type;
    std::optional<QString> name;
    std::optional<QString> desc;

    static std::optional<BookType> fromJson(const Json &m);
    Json toJson() const override;
    QVariant dbID() const override { return type ? QVariant(*type) : QVariant(); }
};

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
