#pragma once

#include "protocol/ResultCodes.h"

/// The result codes the local server answers with (docs/server.md says when): the protocol's,
/// which the game's client names the same numbers from.
namespace server::cash {
namespace Code = ::protocol::code;
}  // namespace server::cash
