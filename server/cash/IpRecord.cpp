// The IP information the game reports after consulting an IP-information service.

#include "protocol/Paths.h"
#include "server/cash/CashApi.h"
#include "server/cash/Codes.h"
#include "server/cash/Modules.h"

namespace server::cash {

namespace {

constexpr std::size_t kMaxRecordBytes = 8 * 1024;
/// Records kept per account (the oldest go first).
constexpr std::int64_t kKeptPerAccount = 20;

CashAnswer Record(CashCall& call) {
    const auto url = call.Text("url");
    if (!url) return CashAnswer::Refuse(Code::BadMember, "url missing");
    const std::string info = engine::json::Dump(call.body);
    if (info.size() > kMaxRecordBytes) return CashAnswer::Refuse(Code::BadMember, "too long");
    auto st = call.tx.Prepare("INSERT INTO ip_records(user_id, url, info, at) VALUES(?, ?, ?, ?)");
    st.Bind(1, call.userId).Bind(2, *url).Bind(3, info).Bind(4, call.now);
    st.Run();
    auto trim = call.tx.Prepare(
        "DELETE FROM ip_records WHERE user_id = ? AND id NOT IN "
        "(SELECT id FROM ip_records WHERE user_id = ? ORDER BY id DESC LIMIT ?)");
    trim.Bind(1, call.userId).Bind(2, call.userId).Bind(3, kKeptPerAccount);
    trim.Run();
    return CashAnswer::Ok("ok");
}

}  // namespace

engine::Status InstallIpRecord(Router& router, ServerContext& context) {
    // The game consults the IP services beside its login, so a report may come before the login
    // has answered: it is kept under user id 0 then.
    AddCashOperation(router, context, protocol::path::RecordIp, Record, Access::AccountOrNone);
    return {};
}

}  // namespace server::cash
