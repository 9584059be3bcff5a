/*
 * Adjusts a widget once, when it awakes, to the difference between the usable canvas and the ideal
 * size. ScreenSizeManager supplies the stretch direction and both sizes, MatchScale turns them
 * into one factor, and fitType decides whether scale or size takes it and on which axes. The
 * registration at the end lets templates set these fields.
 */
#include "_Base/ScreenFit/ScreenFit.h"

#include "_Base/ScreenFit/ScreenSizeManager.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"

namespace BaseFramework {

void ScreenFit::Awake() {
    _rectTransform = engine::ui::RectTransform::Of(gameObject());
    Fit();
}

// Multiplies whatever scale or size the widget has now, so a second call applies the factor again
// on top of the first.
void ScreenFit::Fit() {
    auto& screen = ScreenSizeManager::instance();
    screen.Init();
    StretchType stretch = screen.GetStretchType();
    if (stretch == StretchType::None) return;
    // This replaces a match set by the template. A 720 x 960 canvas against an ideal 720 x 1280 is
    // matched by height, giving 960 / 1280 = 0.75.
    if (auto_) matchWidthOrHeight = stretch == StretchType::Height ? 1.0f : 0.0f;
    float c = MatchScale(screen.GetCanvasRealSize(), screen.GetIdealSize(), matchWidthOrHeight);
    lastFactor_ = c;
    engine::Transform& t = transform();
    engine::Vec3 scale = t.localScale();
    // Without a RectTransform the size modes change nothing, while the scale modes still work.
    engine::ui::RectTransform* rect = _rectTransform.Get();
    engine::Vec2 size = rect ? rect->sizeDelta() : engine::Vec2{};
    switch (fitType) {
        case FitType::ChangeScale:
            t.SetLocalScale(scale * c);
            break;
        case FitType::WidthScale:
            t.SetLocalScale({scale.x * c, scale.y, scale.z});
            break;
        case FitType::HeightScale:
            t.SetLocalScale({scale.x, scale.y * c, scale.z});
            break;
        case FitType::ChangeSize:
            if (rect) rect->SetSizeDelta(size * c);
            break;
        case FitType::WidthSize:
            if (rect) rect->SetSizeDelta({size.x * c, size.y});
            break;
        case FitType::HeightSize:
            if (rect) rect->SetSizeDelta({size.x, size.y * c});
            break;
    }
}

void CanvasUI::Awake() {
    if (!GetComponent<engine::ui::Canvas>()) gameObject()->AddComponent<engine::ui::Canvas>();
}

void RegisterScreenFitTypes() {
    auto& reg = engine::resources::TypeRegistry::Current();
    reg.Register<ScreenFit>("ScreenFit")
        .Member("matchWidthOrHeight", &ScreenFit::matchWidthOrHeight)
        .Member("auto", &ScreenFit::auto_)
        .Field("fitType", [](ScreenFit& f, const engine::resources::Json& v,
                             engine::resources::FieldContext& ctx) {
            // The type is tested first because get<int> throws on text; the range keeps the cast
            // within FitType's values.
            if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 5)
                return ctx.Fail("fitType is a number 0 to 5");
            f.fitType = static_cast<FitType>(v.get<int>());
        });
    reg.Register<ScreenFitSpecific>("ScreenFitSpecific");
    reg.Register<CanvasUI>("CanvasUI");
}

}  // namespace BaseFramework
