#pragma once

#include <string>

#include "engine/services/common/Result.h"
#include "server/core/Context.h"
#include "server/core/Router.h"

namespace server::config {

/// Path of the remote configuration document (the game's "cash.s3" names it).
inline constexpr const char* kRemoteConfigPath = "/s3/config.json";
/// Path of the IP-information service the document names.
inline constexpr const char* kIpInfoPath = "/ipinfo";

/// The plain GET services: the remote configuration document, the IP-information service, the
/// page whose "Date" header gives network time ("/"), and the download page of an update.
engine::Status InstallServices(Router& router, ServerContext& context);

/// The host (and port) a request was sent to, as the client named it: its "Host" header when
/// that is a plain host[:port], else the address it arrived on.
std::string RequestHost(const httplib::Request& req);

}  // namespace server::config
