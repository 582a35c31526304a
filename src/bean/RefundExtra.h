#pragma once

// Key names of the refund links inside a bill's extra data.
class RefundExtra {
public:
    static constexpr const char *EXTRA_REFUND_BILL_ID_OLD = "refundid";
    static constexpr const char *EXTRA_REFUND_MONEY_OLD = "refundv";
    static constexpr const char *EXTRA_REFUND_EXTRA = "rfds";
    static constexpr const char *EXTRA_REFUND_SOURCE_ID = "refundsid";
};
