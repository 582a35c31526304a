#pragma once
// The fake server's demo account signed in by password, completed as the login page completes it.
#include "core/network/api/AccountAPI.h"
#include "fakeserver/NetTestEnv.h"
#include "ui/auth/LoginFlow.h"

namespace testlogin {

// True when the session is held afterwards.
inline bool demoPasswordLogin()
{
    const auto res = nettest::run(AccountAPI().login(QString::fromLatin1(FakeServer::kDemoPhone),
                                                     QString::fromLatin1(FakeServer::kDemoPassword)));
    if (res.ec != 200 || !res.data)
        return false;
    return nettest::run(login_flow::completeLogin(res.data->user, res.data->token));
}

} // namespace testlogin
