#pragma once
#include "bean/json_utils.h"

// The ids of the bills the server added, updated and deleted.
class SyncDataSet {
public:
    std::optional<QList<qint64>> updateIds;
    std::optional<QList<qint64>> newIds;
    std::optional<QList<qint64>> delIds;

    static SyncDataSet fromJson(const Json &m);
    // The same map back (absent lists as null), for a month list written out again.
    Json toJson() const;
};

// The sync result of a reply: the "bill" map, or the map itself when it has no "bill" key.
class SyncDataAll {
public:
    std::optional<SyncDataSet> bill;

    static SyncDataAll fromJson(const Json &m);
    Json toJson() const;
};
