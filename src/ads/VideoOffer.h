#pragma once

#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"

namespace ADBridge {

/// The video button of an offer: from Start to Stop the button can be pressed exactly when a
/// reward video can be shown now, following every change the ad facade announces. The
/// subscription ends with Stop or with the offer, so no listener outlives the offer that made
/// it; a button that dies first is simply not set any more.
class VideoOffer {
  public:
    VideoOffer() = default;
    ~VideoOffer() { Stop(); }
    VideoOffer(const VideoOffer&) = delete;
    VideoOffer& operator=(const VideoOffer&) = delete;

    /// Sets `button` now and on every change from now on (a second Start moves to `button`).
    void Start(engine::Handle<engine::ui::Selectable> button);
    void Stop();
    /// Sets the button to whether a reward video can be shown now.
    void Refresh() const;

  private:
    engine::Handle<engine::ui::Selectable> button_;
    int listener_ = 0;
};

}  // namespace ADBridge
