/*
 * The wait is an engine routine hosted by the splash component itself, and Switch runs as its last
 * step.
 */
#include "_Base/resources/Splash.h"

#include "engine/core/App.h"

namespace BaseFramework {

void Splash::Start() {
    engine::App::Current().routines().Start(this, Wait());
}

engine::Routine Splash::Wait() {
    co_await engine::WaitSeconds{time};
    Switch();
}

}  // namespace BaseFramework
