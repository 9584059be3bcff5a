/*
 * Gives access to the application's table of upward-call slots, lists the empty ones, and reports
 * a failed server request whether or not its dialog slot is set.
 */
#include "core/UpwardCalls.h"

#include "_Base/dialogs/MessageBoxManager.h"
#include "_Base/localization/Localization.h"
#include "_Base/log/Log.h"
#include "engine/core/App.h"

namespace core {

UpwardCalls& UpwardCalls::Current() {
    return engine::App::Current().State<UpwardCalls>();
}

std::vector<std::string> UpwardCalls::Unset() const {
    std::vector<std::string> unset;
#define EGGIDLE_UPWARD_UNSET(name, signature) \
    if (!name) unset.emplace_back(#name);
    // Expands to one emptiness test per slot, in the list's order, so a new slot needs no edit
    // here.
    EGGIDLE_UPWARD_CALLS(EGGIDLE_UPWARD_UNSET)
#undef EGGIDLE_UPWARD_UNSET
    return unset;
}

void UpwardCalls::ShowNetworkError(std::function<void()> onRetry,
                                   std::function<void()> onCancel) const {
    if (showNetworkError) {
        showNetworkError(std::move(onRetry), std::move(onCancel));
        return;
    }
    BaseFramework::Log::W("UpwardCalls", "a server request failed; it is given up");
    BaseFramework::MessageBoxManager::ShowMessage(
        BaseFramework::Localization::Text("common_network_later", NETWORK_ERROR_MESSAGE), 1.5f);
    // Calling an empty std::function throws, hence the test; onRetry is dropped on this path.
    if (onCancel) onCancel();
}

}  // namespace core
