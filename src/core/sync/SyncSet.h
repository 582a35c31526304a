#pragma once
#include <QList>

// The records of one sync pass: changed ones (status 2) and deleted ones (status 0).
template<typename T>
struct SyncSet {
    QList<T> changeList;
    QList<T> delList;
    bool isEmpty() const { return changeList.isEmpty() && delList.isEmpty(); }
};
