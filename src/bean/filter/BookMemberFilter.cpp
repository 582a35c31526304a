/*
 * Keeps the chosen members and signals `changed` when the choice is set or toggled. Members are
 * matched by id, and getValue writes the ids in the order of choosing.
 */
#include "bean/filter/BookMemberFilter.h"

#include <QStringList>

BookMemberFilter::BookMemberFilter(const std::optional<BookMember> &member, QObject *parent) : QObject(parent)
{
    addMember(member);
}

void BookMemberFilter::addMember(const std::optional<BookMember> &member)
{
    if (!member)
        return;
    if (!contains2(*member))
        members.append(*member);
    // Sent even when the member was already chosen; only an absent member returns silently.
    emit changed();
}

void BookMemberFilter::toggle(const std::optional<BookMember> &member)
{
    if (!member)
        return;
    bool removed = false;
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (members[i].id == member->id) {
            members.removeAt(i);
            removed = true;
            break;
        }
    }
    if (!removed)
        members.append(*member);
    emit changed();
}

bool BookMemberFilter::contains(const QString &id) const
{
    for (const BookMember &m : members)
        if (m.id == id)
            return true;
    return false;
}

bool BookMemberFilter::contains2(const BookMember &member) const
{
    for (const BookMember &m : members)
        if (m.id == member.id)
            return true;
    return false;
}

QSet<QString> BookMemberFilter::asSet() const
{
    QSet<QString> ids;
    // Members without an id fall together into one empty entry, whereas getValue writes "null" for
    // each.
    for (const BookMember &m : members)
        ids.insert(m.id.value_or(QString()));
    return ids;
}

void BookMemberFilter::copy(const BookMemberFilter &other, bool notify)
{
    members = other.members;
    if (notify)
        emit changed();
}

std::optional<QString> BookMemberFilter::getValue() const
{
    QStringList ids;
    for (const BookMember &m : members)
        ids << m.id.value_or(QStringLiteral("null"));
    return ids.join(QLatin1Char(','));
}
