#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

/// The application's bookkeeping of live components: who starts, who updates, what is destroyed
/// at the end of the frame. Lists tolerate changes while they are being walked: entries added
/// during a pass wait for the next one, removed entries are blanked and compacted later.
class World {
  public:
    /// Start hooks that are due, then Update of every live started component.
    void RunUpdates();
    /// Destroys what is due (deferred destroys whose delay has passed), then compacts the lists.
    void RunDestroys(double scaledTime);
    /// Destroys at once, with hooks; used by scene unloads and shutdown.
    static void DestroyImmediate(Object* target);

    void QueueDestroy(Object* target, double dueTime);
    void BroadcastPause(bool paused);
    void BroadcastQuit();

    size_t updatingCount() const { return updating_.size() - holes_; }
    /// Real seconds until the world needs a frame: 0 while components wait to start, the time
    /// to the earliest delayed destroy, otherwise infinity. Updates are not counted: a component
    /// whose Update does timed work asks for its frame (App::RequestFrameIn).
    double SecondsToNextWake(double scaledTime, double timeScale) const;
    bool hasStartsPending() const { return !startQueue_.empty(); }

    // Component lifecycle plumbing.
    void AddLive(Component* c);
    void RemoveLive(Component* c);

  private:
    struct PendingDestroy {
        Handle<Object> target;
        double due;
    };
    std::vector<Component*> updating_;
    size_t holes_ = 0;
    std::vector<Handle<Component>> startQueue_;
    std::vector<PendingDestroy> destroyQueue_;
    bool walking_ = false;
};

}  // namespace engine
