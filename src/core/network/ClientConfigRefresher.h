#pragma once
#include <QCoroTask>

namespace home_page_initer {
// At most every 4 hours: "client/init", then stores the pushed configuration, the user's
// information and the user's settings. Never fails.
QCoro::Task<> refresh_client_configs(bool notify);
} // namespace home_page_initer
