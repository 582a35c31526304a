/*
 * Builds bills from an aggregate of defaults, so a test sets just the fields it is about, and
 * reduces query results to id lists that are easy to compare. Bills are made through
 * Bill::fromJson, the same parsing that JSON input gets.
 */
#pragma once
// Bills and times for the database tests.
#include "bean/Bill.h"

#include <QDateTime>
#include <type_traits>

namespace testbills {

inline qint64 at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0)
{
    // The time is local, so the seconds depend on the machine's time zone.
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss)).toSecsSinceEpoch();
}

struct B {
    qint64 id;
    QString userid = QStringLiteral("u1");
    qint64 bookid = -1;
    qint64 status = 1;
    qint64 time = 0;
    qint64 type = 0;
    double money = 10;
    qint64 cateid = 1;
    QString remark = QStringLiteral("r");
    Json extra = nullptr;
    qint64 assetid = -1;
    qint64 packid = -1;
};

inline Bill make(const B &b)
{
    Json m;
    m["id"] = b.id;
    m["userid"] = b.userid.toStdString();
    m["bookid"] = b.bookid;
    m["type"] = b.type;
    m["remark"] = b.remark.toStdString();
    m["money"] = b.money;
    m["status"] = b.status;
    m["cateid"] = b.cateid;
    m["time"] = b.time;
    // One time serves as bill, creation and update time.
    m["createtime"] = b.time;
    m["updatetime"] = b.time;
    m["assetid"] = b.assetid;
    m["packid"] = b.packid;
    // A null extra leaves the key out instead of storing a JSON null.
    if (!b.extra.is_null())
        m["extra"] = b.extra;
    return *Bill::fromJson(m);
}

// The ids of bills or of shared records, in their order.
template <typename Item> QList<qint64> ids(const QList<Item> &bills)
{
    QList<qint64> out;
    for (const Item &b : bills) {
        // Items other than Bill are taken as pointers; a missing id becomes 0.
        if constexpr (std::is_same_v<Item, Bill>)
            out << b.id.value_or(0);
        else
            out << b->id.value_or(0);
    }
    return out;
}

} // namespace testbills
