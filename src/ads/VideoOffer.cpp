#include "ads/VideoOffer.h"

#include "ads/ADManager.h"
#include "ads/AdPlacements.h"
#include "engine/core/App.h"

namespace ADBridge {

namespace {

void Set(const engine::Handle<engine::ui::Selectable>& button) {
    if (auto* b = button.Get()) b->SetInteractable(CanShowRewardVideo());
}

}  // namespace

void VideoOffer::Start(engine::Handle<engine::ui::Selectable> button) {
    Stop();
    button_ = button;
    Set(button_);
    listener_ = ADManager::onRewardADChange().AddListener([button] { Set(button); });
}

void VideoOffer::Stop() {
    // The facade's state dies with its application; an offer outliving it has nothing to leave.
    if (listener_ && engine::App::TryCurrent())
        ADManager::onRewardADChange().RemoveListener(listener_);
    listener_ = 0;
}

void VideoOffer::Refresh() const {
    Set(button_);
}

}  // namespace ADBridge
