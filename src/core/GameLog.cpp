/*
 * Forwards each message to the framework's Log at info, warning or error level, copying tag and
 * text into the strings that are handed over.
 */
#include "core/GameLog.h"

#include <string>

#include "_Base/log/Log.h"

namespace core {

namespace gamelog {
using BaseFramework::Log;

void Info(std::string_view tag, std::string_view message) {
    Log::I(std::string(tag), std::string(message));
}
void Warn(std::string_view tag, std::string_view message) {
    Log::W(std::string(tag), std::string(message));
}
void Error(std::string_view tag, std::string_view message) {
    Log::E(std::string(tag), std::string(message));
}
}  // namespace gamelog

}  // namespace core
