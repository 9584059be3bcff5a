#pragma once

#include <cstdint>
#include <functional>
#include <string>

/// The cash server's balance record: `coins` are diamonds, `chips` red-envelope coupons.
struct Balance {
    int32_t coins = 0;
    int32_t chips = 0;
};

struct BalanceResult {
    Balance balance;
};

/// The cash server's answer envelope. `code` 0 is success; the client itself reports -1 when a
/// request failed in transport.
template <class T>
struct ResponseData {
    int32_t code = 0;
    std::string message;
    T data{};
};

/// The client side of the cash server. Every operation answers through its callback on the main
/// thread, never at once inside the call, so callers may change their own state after asking.
class CashServerHelper {
  public:
    static constexpr int32_t CODE_SUCCESS = 0;
    static constexpr int32_t CODE_TRANSPORT_FAILURE = -1;
    /// Not enough diamonds on the server for a purchase.
    static constexpr int32_t CODE_DIAMOND_NOT_ENOUGH = 40503;
    /// `type` of ConsumeDiamond: a speed-up, an egg bought in the shop.
    static constexpr int32_t CONSUME_SPEEDUP = 1;
    static constexpr int32_t CONSUME_SHOP_EGG = 2;

    using BalanceAction = std::function<void(const ResponseData<BalanceResult>&)>;

    /// Spends `amount` diamonds on the server.
    static void ConsumeDiamond(int64_t amount, int32_t type, BalanceAction action);

    /// Where the requests go. Application-scoped; an unset operation answers a transport failure
    /// on the next frame (what a client without a reachable server sees).
    struct Backend {
        std::function<void(int64_t amount, int32_t type, BalanceAction action)> consumeDiamond;
    };
    static Backend& backend();
};
