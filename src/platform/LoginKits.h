#pragma once
#include <QString>
#include <functional>

// The WeChat, QQ and Weibo login kits and Sign in with Apple, as the login page reaches them.
// Linux has none of them: this stand-in accepts registration and subscriptions and never
// delivers a response by itself, and it reports which buttons the page offers on this system.
namespace login_kits {

enum class Kit { Apple, WeChat, QQ, Weibo };

struct KitResponse {
    int errorCode = -1;
    QString code;      // WeChat one-time code
    QString userId;    // Weibo user id / QQ open id
    QString accessToken;
};
using ResponseHandler = std::function<void(const KitResponse &)>;

// True on desktop systems (Windows, macOS, Linux), which have no kit of WeChat, QQ or Weibo.
bool isPCDevice();
// Sign in with Apple exists on iOS and macOS only.
bool hasAppleSignIn();
// The availability flags of the page: on systems other than Android and iOS they are true.
bool isWeChatAvailable();
bool isQQAvailable();

// Registration and subscription; no kit answers here, so handlers are only kept.
void registerApp(Kit kit);
// Returns a subscription id (0: none, for an empty handler); cancel() releases it.
int subscribe(Kit kit, ResponseHandler handler);
void cancel(int subscription);

// Tests: hands the response to the kit's subscribers, as the kit would.
void respondForTest(Kit kit, const KitResponse &response);

} // namespace login_kits
