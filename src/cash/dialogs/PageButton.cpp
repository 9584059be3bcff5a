/*
 * Makes a click on the Button of the same object switch the page object on or off, as show says.
 */
#include "cash/dialogs/PageButton.h"

#include "engine/ui/Selectable.h"

namespace cash {

void PageButton::Awake() {
    auto* b = GetComponent<engine::ui::Button>();
    if (!b) return;
    engine::Handle<PageButton> self(this);
    b->onClick.AddListener([self] {
        PageButton* p = self.Get();
        if (!p) return;
        if (auto* o = p->page.Get()) o->SetActive(p->show);
    });
}

}  // namespace cash
