/*
 * Builds simple interface objects in code, in layers: Node makes the object with its rectangle,
 * Place sets its geometry, and Label and Picture add the visible component and return it for
 * further set-up.
 */
#include "sdk/widgets/Widgets.h"

#include "engine/ui/RectTransform.h"

namespace sdk::widgets {

engine::GameObject* Node(engine::GameObject* parent, const std::string& name) {
    auto* o = engine::GameObject::Create(name, parent ? &parent->transform() : nullptr);
    engine::ui::RectTransform::Ensure(o);
    return o;
}

// Both anchors sit on the parent's centre, so the size delta is the full size and not an addition
// to the parent's. At x 150 and width 240, the rectangle spans 30 to 270 right of the centre.
void Place(engine::GameObject* o, float x, float y, float w, float h) {
    auto* rt = engine::ui::RectTransform::Ensure(o);
    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({w, h});
    rt->SetAnchoredPosition({x, y});
}

engine::ui::Text* Label(engine::GameObject* parent, const std::string& name,
                        const std::string& text, int size, float x, float y, float w, float h,
                        engine::Color color) {
    auto* o = Node(parent, name);
    Place(o, x, y, w, h);
    auto* t = o->AddComponent<engine::ui::Text>();
    t->SetText(text);
    t->SetFontSize(size);
    t->SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    t->SetColor(color);
    // One line in the player's language, which may run longer than the Chinese it was sized for.
    t->SetWrap(false);
    t->SetBestFit(true);
    t->SetMinFontSize(12);
    // Lets a touch on a button's caption reach the picture beneath it, which carries the button.
    t->raycastTarget = false;
    return t;
}

engine::ui::Image* Picture(engine::GameObject* parent, const std::string& name, float x, float y,
                           float w, float h, engine::Color color,
                           std::shared_ptr<engine::Texture> art) {
    auto* o = Node(parent, name);
    Place(o, x, y, w, h);
    auto* img = o->AddComponent<engine::ui::Image>();
    img->SetColor(color);
    // Without art the image stays a plain rectangle of the given colour.
    if (art) img->SetSprite(engine::Sprite::WholeTexture(std::move(art)));
    return img;
}

}  // namespace sdk::widgets
