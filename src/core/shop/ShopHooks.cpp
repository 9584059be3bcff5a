/*
 * Gives access to the application's one set of shop hooks and carries out the network-error hook,
 * with a toast as its fallback.
 */
#include "core/shop/ShopHooks.h"

#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "engine/core/App.h"

ShopHooks& ShopHooks::Current() {
    return engine::App::Current().State<ShopHooks>();
}

void ShopHooks::ShowNetworkError(std::function<void()> onRetry,
                                 std::function<void()> onCancel) const {
    // A set hook receives both callbacks and decides which to run; the fallback drops `onRetry`.
    if (showNetworkError) {
        showNetworkError(std::move(onRetry), std::move(onCancel));
        return;
    }
    BaseFramework::Log::W("ShopHooks", "a server request failed; it is given up");
    BaseFramework::MessageBoxManager::ShowMessage(
        BaseFramework::Localization::Text("common_network_later", NETWORK_ERROR_MESSAGE), 1.5f);
    if (onCancel) onCancel();
}
