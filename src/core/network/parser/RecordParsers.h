#pragma once
// Parsers over the records of the data model.
#include "bean/Asset.h"
#include "bean/AssetTypeWrapper.h"
#include "bean/Bank.h"
#include "bean/Card.h"
#include "bean/CategoryIcon.h"
#include "bean/Bill.h"
#include "bean/Book.h"
#include "bean/Category.h"
#include "bean/Currency.h"
#include "bean/Installment.h"
#include "bean/SyncData.h"
#include "bean/billlist/MonthBillList.h"
#include "bean/budget/budget_set.h"
#include "bean/ImportPack.h"
#include "bean/RepeatTask.h"
#include "bean/TimeRangeStatistics.h"
#include "core/network/parser/BaseParsers.h"
#include "core/network/parser/ServerCheck.h"

namespace parser_util {
// Reads a record whatever the reader returns (the record or an optional of it).
template<typename T, typename R>
std::optional<T> asOptional(R &&r)
{
    return std::optional<T>(std::forward<R>(r));
}
// Objects of the array under key, each read by T::fromJson; absent for a missing/null key. One
// record per key is kept (server_check::keepLastPerKey).
template<typename T>
std::optional<QList<T>> objectList(const nlohmann::ordered_json &data, const char *key)
{
    const auto *arr = member(data, key);
    if (!arr)
        return std::nullopt;
    if (!arr->is_array())
        throw TypeError(std::string("\"") + key + "\" is not an array");
    QList<T> out;
    for (const auto &item : *arr) {
        requireObject(item, key);
        if (auto v = asOptional<T>(T::fromJson(item)); v && server_check::accept(*v))
            out.append(std::move(*v));
    }
    server_check::keepLastPerKey(out);
    return out;
}
} // namespace parser_util

// Objects of "list" read by T::fromJson and checked before anyone stores them
// (server_check::accept: keep, drop, or reject the reply by throwing). A list naming one key
// twice keeps the last record of it, as storing the list would.
template<typename T>
class CheckedRecordListParser : public AbsListParser<T> {
public:
    std::optional<QList<T>> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        std::optional<QList<T>> list = AbsListParser<T>::parseFromJson(data);
        if (list)
            server_check::keepLastPerKey(*list);
        return list;
    }
    std::optional<T> parseItem(const nlohmann::ordered_json &item) const override
    {
        parser_util::requireObject(item, "list element");
        std::optional<T> v = T::fromJson(item);
        if (v && !server_check::accept(*v))
            return std::nullopt;
        return v;
    }
};

namespace parser_util {
// The array under "list" of a reply whose list replaces stored rows; throws when data has none
// (no data, no "list", null or another kind).
inline void requireList(const nlohmann::ordered_json &data)
{
    if (!data.is_object() || !data.contains("list") || !data["list"].is_array())
        throw TypeError("the reply has no \"list\" array");
}
} // namespace parser_util

// A list whose reply must carry its "list": the answer replaces the stored records (a book or
// an account it leaves out counts as gone), so a reply without one is a format failure that
// changes nothing, not "none". A list that is there and empty still means none.
template<class ListParser>
class RequiredList : public ListParser {
public:
    std::optional<typename ListParser::Value> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        parser_util::requireList(data);
        return ListParser::parseFromJson(data);
    }
};

template<class T>
using RequiredRecordListParser = RequiredList<CheckedRecordListParser<T>>;

// What a keyed list does with an entry that its record's reader gives nothing for (an empty
// object, a book without "bookid"): where the list is read so, that entry is passed over; else
// it fails the reply, as left out the list would replace the stored rows without it.
enum class EntryWithoutRecord { Fails, Skipped };

// A required list of records stored under keys of their own: each record must have a readable
// key. One that has none (a book with "bookid" null, a card with id 0) fails the reply: stored, it
// would be a row that no later list replaces.
template<class T, EntryWithoutRecord withoutRecord = EntryWithoutRecord::Fails>
class KeyedRecordListParser : public RequiredRecordListParser<T> {
public:
    std::optional<T> parseItem(const nlohmann::ordered_json &item) const override
    {
        parser_util::requireObject(item, "list element");
        std::optional<T> v = parser_util::asOptional<T>(T::fromJson(item));
        if (!v) {
            if constexpr (withoutRecord == EntryWithoutRecord::Skipped)
                return std::nullopt;
            throw TypeError("list element that is no record");
        }
        server_check::requireKey(*v);
        if (!server_check::accept(*v))
            return std::nullopt;
        return v;
    }
};

// A keyed list of the user's own rows (accounts and debts, cards, plans): a row naming another
// user fails the reply. Stored as that user's, it would show when that user logs in here.
template<class T>
class OwnRecordListParser : public KeyedRecordListParser<T> {
public:
    explicit OwnRecordListParser(QString uid) : m_uid(std::move(uid)) {}
    std::optional<T> parseItem(const nlohmann::ordered_json &item) const override
    {
        std::optional<T> v = KeyedRecordListParser<T>::parseItem(item);
        if (v)
            server_check::requireOwner(*v, m_uid);
        return v;
    }

private:
    QString m_uid;
};

// The lists whose answers replace what is stored require their "list"; the others (pages of
// bills, what a change made, lists only shown) read a missing one as none. Banks, account types
// and category icons have no key of their own: they are replaced as a whole.
using AssetListParser = OwnRecordListParser<Asset>;
using AssetTypeWrapperListParser = RequiredRecordListParser<AssetTypeWrapper>;
using BankListParser = RequiredRecordListParser<Bank>;
using BillListParser = CheckedRecordListParser<Bill>;
using BookMemberListParser = KeyedRecordListParser<BookMember, EntryWithoutRecord::Skipped>;
using BookListParser = KeyedRecordListParser<Book, EntryWithoutRecord::Skipped>;
using BookTypeListParser = KeyedRecordListParser<BookType>;
using CardListParser = OwnRecordListParser<Card>;
using CateIconListParser = RequiredRecordListParser<CategoryIcon>;
using CateListParser = CheckedRecordListParser<Category>;
using CurrencyListParser = KeyedRecordListParser<Currency, EntryWithoutRecord::Skipped>;
using ImportPackListParser = RecordListParser<ImportPack>;
using InstallmentListParser = OwnRecordListParser<Installment>;
using RepeatTaskListParser = OwnRecordListParser<RepeatTask>;

using BookParser = ValueRecordParser<Book>;
using CardParser = RecordParser<Card>;
using CategoryParser = RecordParser<Category>;

// One program whose export files can be imported.
class ImportPlatformListParser : public AbsListParser<ImportPlatform> {
public:
    std::optional<ImportPlatform> parseItem(const nlohmann::ordered_json &item) const override
    {
        parser_util::requireObject(item, "import platform");
        ImportPlatform p;
        if (const auto *n = parser_util::member(item, "name")) {
            if (!n->is_string())
                throw TypeError("\"name\" is not a text");
            p.name = QString::fromStdString(n->get<std::string>());
        }
        if (const auto *i = parser_util::member(item, "icon")) {
            if (!i->is_string())
                throw TypeError("\"icon\" is not a text");
            p.icon = QString::fromStdString(i->get<std::string>());
        }
        if (const auto *id = parser_util::member(item, "id")) {
            p.id = json_utils::asInt(*id, "id");
        }
        return p;
    }
};

class MonthBillListParser : public AbsParser<MonthBillList> {
public:
    static constexpr bool kReadsAside = true;
    std::optional<MonthBillList> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        MonthBillList month = MonthBillList::fromJson(data.is_null() ? nlohmann::ordered_json::object() : data);
        server_check::checkMonthList(month, data);
        return month;
    }
};

// A statistics answer without any figure (no data, or data that names none of the figures) is
// of the wrong shape: read as zeros it would wipe the figures shown. So is one with a figure
// beyond the money range.
class TimeRangeStatParser : public AbsParser<TimeRangeStatistics> {
public:
    std::optional<TimeRangeStatistics> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        if (!TimeRangeStatistics::hasFigures(data))
            throw TypeError("statistics answer holds no figures");
        TimeRangeStatistics stat = TimeRangeStatistics::fromJson(data);
        server_check::requireStatistics(stat);
        return stat;
    }
};

// data["sync_result"], or data itself, read as the sync result.
class SyncResultParser : public AbsParser<SyncDataAll> {
public:
    std::optional<SyncDataAll> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        const auto &inner = parser_util::objectOrNull(data, "sync_result");
        const auto &m = inner.is_null() ? data : inner;
        SyncDataAll all = SyncDataAll::fromJson(m.is_null() ? nlohmann::ordered_json::object() : m);
        server_check::requireSyncSet(all.bill);
        return all;
    }
};

class BudgetSetParser : public AbsParser<BudgetSet> {
public:
    std::optional<BudgetSet> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        // The answer replaces the period's stored budgets: it must carry them.
        parser_util::requireList(data);
        BudgetSet set = BudgetSet::parseFromJsonArray(data.at("list"));
        server_check::requireBudgetSet(set);
        QList<std::shared_ptr<Bill>> bills;
        for (const Bill &b : parser_util::objectList<Bill>(data, "bills").value_or(QList<Bill>()))
            bills.append(std::make_shared<Bill>(b));
        set.setBillList(bills);
        return set;
    }
};

struct SubmitAssetWrapper {
    std::optional<Asset> asset;
    std::optional<Bill> bindBill;
};

class SubmitAssetParser : public AbsParser<SubmitAssetWrapper> {
public:
    std::optional<SubmitAssetWrapper> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        const auto &a = parser_util::objectOrNull(data, "asset");
        if (a.is_null())
            throw TypeError("reply has no \"asset\"");
        SubmitAssetWrapper w;
        w.asset = parser_util::asOptional<Asset>(Asset::fromJson(a));
        server_check::acceptOne(w.asset);
        const auto &b = parser_util::objectOrNull(data, "bill");
        if (!b.is_null())
            w.bindBill = parser_util::asOptional<Bill>(Bill::fromJson(b));
        server_check::acceptOne(w.bindBill);
        return w;
    }
};

struct InstallmentSubmitBean {
    std::optional<Installment> install;
    std::optional<QList<Bill>> bills;
};

struct RepeatTaskSubmitBean {
    std::optional<RepeatTask> task;
    std::optional<QList<Bill>> bills;
};

// A submitted plan or task with the bills the server made for it.
template<typename Bean, typename Record, std::optional<Record> Bean::*recordField>
class SubmitWithBillsParser : public AbsParser<Bean> {
public:
    explicit SubmitWithBillsParser(const char *recordKey) : m_recordKey(recordKey) {}
    std::optional<Bean> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        Bean b;
        const auto &r = parser_util::objectOrNull(data, m_recordKey);
        if (!r.is_null())
            b.*recordField = parser_util::asOptional<Record>(Record::fromJson(r));
        server_check::acceptOne(b.*recordField);
        b.bills = parser_util::objectList<Bill>(data, "bills");
        return b;
    }

private:
    const char *m_recordKey;
};

class InstallmentSubmitParser
    : public SubmitWithBillsParser<InstallmentSubmitBean, Installment, &InstallmentSubmitBean::install> {
public:
    InstallmentSubmitParser() : SubmitWithBillsParser("install") {}
};

class RepeatTaskSubmitParser
    : public SubmitWithBillsParser<RepeatTaskSubmitBean, RepeatTask, &RepeatTaskSubmitBean::task> {
public:
    RepeatTaskSubmitParser() : SubmitWithBillsParser("task") {}
};

class ImportPackParser : public AbsParser<ImportPack> {
public:
    std::optional<ImportPack> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        // An answer without a pack is the import's own error ("导入错误" on the preview page),
        // not a reply of the wrong shape.
        const auto &p = parser_util::objectOrNull(data, "pack");
        if (p.is_null())
            return std::nullopt;
        return parser_util::asOptional<ImportPack>(ImportPack::fromJson(p));
    }
};

struct ImportResult {
    QList<Category> cates;
};

class ImportResultParser : public AbsParser<ImportResult> {
public:
    std::optional<ImportResult> parseFromJson(const nlohmann::ordered_json &data) const override
    {
        ImportResult r;
        r.cates = parser_util::objectList<Category>(data, "cates").value_or(QList<Category>());
        return r;
    }
};
