/*
 * Declares the member part of a list request: a list matched by id, altered through methods that
 * signal `changed`, and written as comma-joined ids.
 */
#pragma once
#include "bean/Book.h"
#include "bean/filter/BaseFilter.h"

#include <QObject>
#include <QSet>

// The chosen members of a shared book, in order. Notifies `changed`.
class BookMemberFilter : public QObject, public BaseFilter {
    Q_OBJECT
public:
    explicit BookMemberFilter(const std::optional<BookMember> &member = std::nullopt, QObject *parent = nullptr);

    // Writing to the list directly sends no signal.
    QList<BookMember> members;

    void addMember(const std::optional<BookMember> &member);
    void toggle(const std::optional<BookMember> &member);
    bool contains(const QString &id) const;
    // Compares ids only, so two members without an id count as the same.
    bool contains2(const BookMember &member) const;
    QSet<QString> asSet() const;
    void copy(const BookMemberFilter &other, bool notify = true);

    QString getKey() const override { return QStringLiteral("members"); }
    std::optional<QString> getValue() const override;

signals:
    void changed();
};
