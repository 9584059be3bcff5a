#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/store/PlayerDataInfo.h"

namespace session {

/// WeChat's OAuth token answer, member names as WeChat sends them.
struct WXToken {
    int32_t errcode = 0;
    std::string errmsg;
    std::string access_token;
    int32_t expires_in = 0;
    std::string refresh_token;
    std::string openid;
    std::string scope;

    ENGINE_JSON_FIELDS(WXToken, errcode, errmsg, access_token, expires_in, refresh_token, openid,
                       scope)
};

/// WeChat's user information answer.
struct WXUnionID {
    int32_t errcode = 0;
    std::string errmsg;
    std::string openid;
    std::string nickname;
    int32_t sex = 0;
    std::string province;
    std::string city;
    std::string country;
    std::string headimgurl;
    std::vector<std::string> privilege;
    std::string unionid;

    /// True when nothing was ever filled in: the player has no WeChat account bound.
    bool IsDefult() const {
        return errcode == 0 && errmsg.empty() && openid.empty() && nickname.empty() && sex == 0 &&
               province.empty() && city.empty() && country.empty() && headimgurl.empty() &&
               privilege.empty() && unionid.empty();
    }

    ENGINE_JSON_FIELDS(WXUnionID, errcode, errmsg, openid, nickname, sex, province, city, country,
                       headimgurl, privilege, unionid)
};

/// The cash-server and WeChat account. Its stored text is sealed with the protected key store;
/// a text stored in the clear by an older build is still read, and sealed by the next save.
class AccountInfo : public PlayerDataInfo<AccountInfo> {
  public:
    static constexpr const char* kKey = "AccountInfo";

    int32_t user_id = 0;
    /// Session token of the cash server.
    std::optional<std::string> authorization;
    std::optional<std::string> phone;
    WXToken wxToken;
    WXUnionID wxUnionID;

    ENGINE_JSON_FIELDS(AccountInfo, user_id, authorization, phone, wxToken, wxUnionID)

    /// Sealed text -> JSON text; a text that is plain JSON passes through.
    static std::optional<std::string> OpenText(const std::string& stored, std::string& error);
    /// JSON text -> sealed text; absent when the key store cannot seal (logged).
    std::optional<std::string> SealText(std::string json) const;

    /// The record's JSON with the session token and the WeChat tokens masked, for people.
    engine::json::Value MaskedJson() const;
    /// Replaces, in an account record's JSON as stored (any shape), every non-empty text of a
    /// secret member (the session token, the WeChat tokens) with "***"; the one masking for
    /// every view of the record.
    static void MaskSecrets(engine::json::Value& account);
};

}  // namespace session
