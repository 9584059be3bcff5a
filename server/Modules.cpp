#include "server/Modules.h"

#include "server/analytics/Analytics.h"
#include "server/cash/Modules.h"
#include "server/config/RemoteConfig.h"
#include "server/wechat/OAuth.h"

namespace server {

// A new group of endpoints lives in a file of its own with an install function; it joins the
// server with one line here (docs/server.md, "Adding endpoints").
std::span<const Module> AllModules() {
    static constexpr Module kModules[] = {
        {"cash.accounts", &cash::InstallAccounts},  // first: the account tables
        {"cash.rewards", &cash::InstallRewards},     {"cash.smash", &cash::InstallSmash},
        {"cash.binding", &cash::InstallBinding},     {"cash.cashout", &cash::InstallCashOut},
        {"cash.iprecord", &cash::InstallIpRecord},   {"services", &config::InstallServices},
        {"analytics", &analytics::InstallAnalytics}, {"wechat.oauth", &wechat::InstallOAuth},
    };
    return kModules;
}

}  // namespace server
