#pragma once

#include <string_view>

namespace core {

/// Log lines of the economy and records code, through the framework's leveled log with the
/// source name `tag` ("CsvUtil", "ConfigManager", "UserInfo", ...).
namespace gamelog {
void Info(std::string_view tag, std::string_view message);
void Warn(std::string_view tag, std::string_view message);
void Error(std::string_view tag, std::string_view message);
}  // namespace gamelog

}  // namespace core
