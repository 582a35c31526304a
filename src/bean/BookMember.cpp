/*
 * Builds book members from JSON or from a user and writes them back, deriving the key from book
 * and member id.
 */
#include "bean/BookMember.h"

#include "bean/User.h"

using namespace json_utils;

BookMember::BookMember(std::optional<QString> i, std::optional<QString> n, std::optional<QString> a,
                       std::optional<qint64> b)
    : id(std::move(i)), name(std::move(n)), avatar(std::move(a)), bookid(b)
{
    // Book 7 with member "u1" gives "7u1". The key is computed only here, so later changes to
    // either id do not reach it.
    pkey = optText(bookid) + id.value_or(QStringLiteral("null"));
}

std::optional<BookMember> BookMember::fromJson(const Json &m)
{
    if (!m.is_object() || m.empty())
        return std::nullopt;
    return BookMember(optStr(m, "id"), optStr(m, "name"), optStr(m, "avatar"), optInt(m, "bookid"));
}

std::optional<BookMember> BookMember::fromUser(const User *user)
{
    if (!user)
        return std::nullopt;
    // The user is not tied to a book here, so -1 fills the book id.
    return BookMember(user->id, user->name, user->avatar, -1);
}

Json BookMember::toJson() const
{
    Json m = Json::object();
    m["pkey"] = j(pkey);
    m["bookid"] = j(bookid);
    m["id"] = j(id);
    m["name"] = j(name);
    m["avatar"] = j(avatar);
    return m;
}
