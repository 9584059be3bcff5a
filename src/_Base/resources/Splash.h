#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace BaseFramework {

/// A splash screen that waits `time` seconds after it starts and then calls Switch, which a
/// subclass fills in (typically a switch to `targetScene`).
class Splash : public engine::Component {
  public:
    std::string targetScene = "Home";
    float time = 2;

  protected:
    void Start() override;
    virtual void Switch() = 0;

  private:
    engine::Routine Wait();
};

}  // namespace BaseFramework
