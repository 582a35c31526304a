/*
 * Keeps one value and emits an argument-free signal after it changes, so watchers read the new
 * value back through value(). The signal sits in a non-template base because Qt's moc does not
 * support Q_OBJECT in class templates.
 */
#pragma once
#include <QDateTime>
#include <QObject>
#include <concepts>

// An observable holder of one value: watchers hear of every change.
class VNotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

template<typename T>
class VNotifier : public VNotifierBase {
public:
    explicit VNotifier(T initial = T(), QObject *parent = nullptr) : VNotifierBase(parent), m_value(std::move(initial)) {}

    const T &value() const { return m_value; }
    // An equal value does nothing.
    void setValue(const T &v) { update(v); }
    void update(const T &v, bool forceNotify = false, bool notify = true)
    {
        // A type without == cannot be compared, so each write of it counts as a change.
        if constexpr (std::equality_comparable<T>) {
            if (!forceNotify && v == m_value)
                return;
        }
        m_value = v;
        if (notify)
            emit changed();
    }

private:
    T m_value;
};

using DateNotifier = VNotifier<QDateTime>;
using ImageCheckNotifier = VNotifier<bool>;
using BillFlagNotifier = VNotifier<int>;
