#pragma once

#include <span>

#include "engine/services/common/Result.h"

#include "server/core/Context.h"
#include "server/core/Router.h"

namespace server {

/// One group of endpoints. `install` creates the group's tables (if any) and adds its paths to
/// the router; it runs once when the server starts, before the first request. A failure (a
/// missing key, say) stops the start with its reason.
struct Module {
    const char* name;
    engine::Status (*install)(Router& router, ServerContext& context);
};

/// Every module of the server, in installation order (Modules.cpp).
std::span<const Module> AllModules();

}  // namespace server
