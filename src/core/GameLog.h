#pragma once

#include <string_view>

/// The one place where economy and records code writes log lines, so the sink can follow the
/// framework's leveled log. `tag` is the source name ("CsvUtil", "ConfigManager", ...).
namespace gamelog {
void Info(std::string_view tag, std::string_view message);
void Warn(std::string_view tag, std::string_view message);
void Error(std::string_view tag, std::string_view message);
}  // namespace gamelog
