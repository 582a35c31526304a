#pragma once
#include "bean/Bill.h"

// The one mapping from a bill's fields to its record, shared by every source a bill is read
// from: a JSON map (server replies) and a stored row read column by column. A source answers,
// for a column: integer, number, text, integerOrText, and extra(), images(), category().
namespace bill_fields {

enum Col {
    Id, UserId, BookId, Type, Remark, Money, Status, CateId, Time, CreateTime, UpdateTime, AssetId, FromId,
    TargetId, DescInfo, Extra, FromAct, TargetAct, PackId, Images, Platform, UserName, BookName, ColCount
};

inline constexpr const char *kNames[ColCount] = {
    "id", "userid", "bookid", "type", "remark", "money", "status", "cateid", "time", "createtime", "updatetime",
    "assetid", "fromid", "targetid", "descinfo", "extra", "fromact", "targetact", "packid", "images", "platform",
    "username", "bookname"};

template<class Source>
Bill read(const Source &f)
{
    Bill b;
    if (auto e = f.extra())
        b.extra = BillExtra::fromJson(*e);
    b.bookId = f.integerOrText(BookId).value_or(-1);
    b.id = f.integer(Id);
    b.type = f.integer(Type);
    b.status = f.integer(Status);
    b.cateid = f.integer(CateId);
    b.time = f.integer(Time);
    b.createtime = f.integer(CreateTime);
    b.updatetime = f.integer(UpdateTime);
    b.assetid = f.integer(AssetId);
    b.fromid = f.integer(FromId);
    b.targetid = f.integer(TargetId);
    b.money = f.number(Money);
    b.userid = f.text(UserId);
    b.remark = f.text(Remark);
    b.descinfo = f.text(DescInfo);
    b.fromact = f.text(FromAct);
    b.targetact = f.text(TargetAct);
    b.userName = f.text(UserName);
    b.bookName = f.text(BookName);
    b.category = f.category();
    b.packId = f.integer(PackId).value_or(-1);
    b.platform = f.integer(Platform).value_or(0);
    b.images = f.images();
    b.lastInGroup = false;
    return b;
}

} // namespace bill_fields
