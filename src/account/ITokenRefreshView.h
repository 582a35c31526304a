#pragma once

// The view the token refresher reports to (the home page's state).
class ITokenRefreshView {
public:
    virtual ~ITokenRefreshView() = default;
    // Rebuilds the view when it is still on screen: content, waiting or failure view.
    virtual void onRefreshFinished() = 0;
};
