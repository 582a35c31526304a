#pragma once
#include "account/ITokenRefreshView.h"

#include <QCoroTask>

// Serves the home page when a user is logged in but holds no session token.
class AbsLoginTokenRefresher {
public:
    explicit AbsLoginTokenRefresher(ITokenRefreshView *view) : _view(view) {}
    virtual ~AbsLoginTokenRefresher() = default;
    ITokenRefreshView *view() const { return _view; }
    void detachView() { _view = nullptr; }

protected:
    ITokenRefreshView *_view;
};

class LoginTokenRefresher : public AbsLoginTokenRefresher {
public:
    using AbsLoginTokenRefresher::AbsLoginTokenRefresher;

    bool refreshing = false;
    bool failed = false;

    static bool hasToken();
    static bool needRefresh();
    // A session without its token cannot be renewed safely (a new token for a bare user id
    // would be a login without proof): the session ends and the user is asked to log in again.
    // A token that could not be read (the keyring did not answer) is read again instead; while
    // that fails the attempt fails and the session, app lock included, stays as it is.
    QCoro::Task<> startRefreshToken();
};
