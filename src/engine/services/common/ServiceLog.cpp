/*
 * Picks the destination anew on each call, so lines logged outside the application's life still
 * reach standard error.
 */
#include "engine/services/common/ServiceLog.h"

#include <cstdio>

#include "engine/core/App.h"

namespace engine {

void ServiceLog(LogType type, const std::string& message) {
    if (App* app = App::TryCurrent()) {
        app->console().Write(type, message);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), message.c_str());
}

}  // namespace engine
