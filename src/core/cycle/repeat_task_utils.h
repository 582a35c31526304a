#pragma once
#include "bean/RepeatConfig.h"
#include "bean/RepeatEnd.h"

#include <QDateTime>
#include <optional>

// The schedule of a repeating bill as the client shows it: the next run, the rule's text and the
// end's text. The server makes the bills; nothing here is stored.
namespace repeat_task_utils {

// The next run of the rule for a task starting on `start` (yyyy-MM-dd, local midnight), seen at
// `now`. Runs fall on days after today and never before the start; a start later than today
// counts itself when it matches the rule. Days missing from a month (the 31st in April, 29
// February in a common year) are skipped. None for an unknown type or an empty value list.
std::optional<QDateTime> getNextRepeatTime(const RepeatConfig &config, const QString &start, const QDateTime &now);
// The same at the current time.
std::optional<QDateTime> getNextRepeatTime(const RepeatConfig &config, const QString &start);

// "每周(周一,周三)", "每月(1,月末)", "每 15 天" ...
QString getRepeatDescription(const RepeatConfig &config);
// "永不结束", "执行 12 次后结束", "在 2025-06-30 日后结束", else "暂未支持".
QString getRepeatEnd(const std::optional<RepeatEnd> &end);

// The numbers of a week, month or step value list; values sent as text read as decimal integers,
// unreadable ones are left out.
QList<qint64> intValues(const RepeatConfig &config);
// The M-D texts of a year list.
QStringList textValues(const RepeatConfig &config);

} // namespace repeat_task_utils
