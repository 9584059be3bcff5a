#include "core/GameLog.h"

#include <cstdio>
#include <string>

namespace gamelog {
namespace {
void Write(char level, std::string_view tag, std::string_view message) {
    std::string line;
    line.reserve(tag.size() + message.size() + 16);
    line += level;
    line += "/[Vexor-";
    line += tag;
    line += "] ";
    line += message;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}
}  // namespace

void Info(std::string_view tag, std::string_view message) {
    Write('I', tag, message);
}
void Warn(std::string_view tag, std::string_view message) {
    Write('W', tag, message);
}
void Error(std::string_view tag, std::string_view message) {
    Write('E', tag, message);
}
}  // namespace gamelog
