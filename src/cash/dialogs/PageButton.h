#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace cash {

/// Shows (or hides) an object of the template when the button on its own object is clicked: how
/// the agreement buttons open their text page and its close button hides it again, without the
/// dialog's code knowing of the page.
class PageButton : public engine::Component {
  public:
    engine::Handle<engine::GameObject> page;
    /// True: a click shows the page; false: it hides it.
    bool show = true;

    std::string TypeName() const override { return "PageButton"; }

  protected:
    void Awake() override;
};

}  // namespace cash
