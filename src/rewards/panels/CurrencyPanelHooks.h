#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/render/Texture.h"

/// What the currency panel asks of the cash-account part built around it: the account dialog and
/// the WeChat head picture. An unset hook means that part is not there: the account button does
/// nothing and the default head stays. Application-scoped: a fresh application starts with none.
struct CurrencyPanelHooks {
    /// Opens the player's account dialog.
    std::function<void()> openUserAccount;
    /// Fetches the picture at `url`; `done` gets it, or null when it could not be had. May
    /// answer later, on the main thread.
    std::function<void(const std::string& url,
                       std::function<void(std::shared_ptr<engine::Texture>)> done)>
        getImage;

    static CurrencyPanelHooks& Current();
};
