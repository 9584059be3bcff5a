/*
 * Keeps each sent text message in a short in-memory list and, when the context has a data
 * directory, appends it as a JSON line to a file there. One mutex guards the list, and Send holds
 * it through the file write too, so the lines of one Outbox land in the order of its calls.
 */
#include "server/cash/Outbox.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/services/common/ServiceLog.h"
#include "engine/services/json/Json.h"

namespace server::cash {

namespace {
constexpr std::size_t kRecentKept = 32;
}

Outbox::Outbox(ServerContext& context) : context_(context) {}

void Outbox::Send(const std::string& phone, std::int64_t user, const std::string& text,
                  std::int64_t at) {
    std::lock_guard lock(mutex_);
    recent_.push_back({phone, user, text, at});
    // The 33rd message pushes out the oldest, so the list stays in sending order with the newest
    // last.
    if (recent_.size() > kRecentKept) recent_.erase(recent_.begin());
    const std::string shown =
        phone.size() > 7 ? phone.substr(0, 5) + "****" + phone.substr(phone.size() - 4) : "****";
    engine::ServiceLog(
        engine::LogType::Log,
        "[LocalServer] text message sent to " + shown +
            (context_.dataDir().empty() ? std::string() : " (eggidle-server codes shows it)"));
    if (context_.dataDir().empty()) return;
    const std::string file = (context_.dataDir() / "server-sms.jsonl").string();
    const std::string line = engine::json::Dump(engine::json::Value{
                                 {"phone", phone}, {"user", user}, {"text", text}, {"at", at}}) +
                             "\n";
    // The mode 0600 counts only when this call creates the file; O_APPEND puts each line at the
    // current end.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        engine::ServiceLog(engine::LogType::Warning,
                           "[LocalServer] cannot write the text-message outbox " + file);
    if (fd >= 0) ::close(fd);
}

std::vector<Outbox::Message> Outbox::Recent() const {
    std::lock_guard lock(mutex_);
    return recent_;
}

}  // namespace server::cash
