/*
 * Supplies fixed user-interface strings through free functions that take no arguments, keep no
 * state and can be called in any order. Each returns a QString over data that QStringLiteral
 * builds at compile time, so a call allocates no heap memory for the text. The functions are
 * inline so that several source files can include the header without clashing definitions.
 */
#pragma once
#include <QString>

// Texts of the shared kit, in Chinese, until the generated getters carry these keys.
// Each function is named after its text key so the switch to S:: is a rename.
namespace kt {
inline QString common_confirm() { return QStringLiteral("确定"); }
inline QString common_cancel() { return QStringLiteral("取消"); }
inline QString common_tips() { return QStringLiteral("提示"); }
inline QString common_close() { return QStringLiteral("关闭"); }
inline QString common_refresh() { return QStringLiteral("刷新"); }
inline QString common_refresh_too_quick() { return QStringLiteral("请勿频繁操作"); }
inline QString common_no_data() { return QStringLiteral("暂无数据"); }
// Same text as date_year_suffix() under a separate key, so changing one leaves the other alone.
inline QString common_year() { return QStringLiteral("年"); }
inline QString not_support() { return QStringLiteral("暂未支持"); }
inline QString error_confirm_code_wrong() { return QStringLiteral("确认码错误！"); }
inline QString clear_book_confirm_msg() { return QStringLiteral("请在下方输入此确认码: "); }
inline QString date_today() { return QStringLiteral("今天"); }
// The short forms keep the first character of the full word: 今天 gives 今.
inline QString date_today_short() { return QStringLiteral("今"); }
inline QString date_yesterday() { return QStringLiteral("昨天"); }
inline QString date_yesterday_short() { return QStringLiteral("昨"); }
inline QString date_qiantian() { return QStringLiteral("前天"); }
inline QString date_qiantian_short() { return QStringLiteral("前"); }
inline QString time() { return QStringLiteral("时间"); }
inline QString date() { return QStringLiteral("日期"); }
inline QString date_month_suffix() { return QStringLiteral("月"); }
inline QString date_year_suffix() { return QStringLiteral("年"); }
inline QString stat_title_full_year() { return QStringLiteral("查看全年"); }
inline QString book_range_title_custom() { return QStringLiteral("自定义起始日"); }
inline QString add_bill() { return QStringLiteral("添加账单"); }
} // namespace kt
