#pragma once

#include "engine/services/common/Result.h"
#include "server/core/Context.h"
#include "server/core/Router.h"

/// The cash server's endpoint groups, one file each (listed in server/Modules.cpp).
namespace server::cash {

engine::Status InstallAccounts(Router& router, ServerContext& context);
engine::Status InstallRewards(Router& router, ServerContext& context);
engine::Status InstallSmash(Router& router, ServerContext& context);
engine::Status InstallCashOut(Router& router, ServerContext& context);
engine::Status InstallBinding(Router& router, ServerContext& context);
engine::Status InstallIpRecord(Router& router, ServerContext& context);

}  // namespace server::cash
