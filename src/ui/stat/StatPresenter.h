#pragma once
#include "bean/TimeRangeStatistics.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/BookMemberFilter.h"
#include "bean/filter/DateFilter.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

// Where the statistics page's figures come from: the local engine, the server's "stat"/"full2",
// or first the one and then the other. Each answer goes to the view; an answer of a refresh that
// a later refresh has superseded is dropped, so the figures shown always match the filters last
// asked for. After a server answer the matching synchronised bills are replaced locally.
class StatPresenterImpl : public QObject {
    Q_OBJECT
public:
    using View = std::function<void(const std::optional<TimeRangeStatistics> &)>;
    // view: the page's onGetData; it is not called after `context` is gone.
    StatPresenterImpl(QObject *context, View view);

    // Completes when the chosen sources have answered (or the refresh was superseded).
    QCoro::Task<> refresh(const DateFilter &date, const BookFilter &books, const BookMemberFilter &members,
                          bool force);

    static bool _needRefresh(const DateFilter &date, const BookFilter &books, const BookMemberFilter &members);
    static std::optional<QString> _refreshKey(const DateFilter &date, const BookFilter &books,
                                              const BookMemberFilter &members);
    static constexpr qint64 kInterval = 86400000;
    // What tells the figures of one choice of filters from those of another.
    static QString filtersKey(const DateFilter &date, const BookFilter &books,
                              const BookMemberFilter &members);

    // The server's bill list may replace the local rows of the range only when it is the whole
    // list: it lies inside the range and its own figures give the reply's counts.
    static bool replyCoversRange(const TimeRangeStatistics &reply, const DateFilter &date, const BookFilter &books);

private:
    QCoro::Task<std::optional<TimeRangeStatistics>> _loadFromDB(const DateFilter &date, const BookFilter &books,
                                                                const BookMemberFilter &members);
    // True when the server answered (its figures went to the view, if the presenter is still
    // there); on a failure nothing is handed over. The answer's bills are stored either way.
    QCoro::Task<bool> _loadFromAPI(const DateFilter &date, const BookFilter &books, const BookMemberFilter &members,
                                   quint64 generation);
    // Stores the bills of a server answer (on a worker) and completes when they are stored.
    static QCoro::Task<> storeReply(const TimeRangeStatistics &reply, const DateFilter &date,
                                    const BookFilter &books, const BookMemberFilter &members, const QString &uid);
    void deliver(const std::optional<TimeRangeStatistics> &s, quint64 generation);

    QPointer<QObject> m_context;
    View m_view;
    quint64 m_generation = 0;
    // The filters of the refresh under way, and those of the figures the view last got.
    QString m_askedKey;
    std::optional<QString> m_shownKey;
};
