/*
 * Builds tweens over UI properties by handing the tween functions a getter and a setter. Both
 * capture a Handle instead of the raw pointer, so a tween that outlives its target does no harm:
 * the getter then returns zero or a default value and the setter does nothing.
 */
#include "engine/ui/UiTweens.h"

namespace engine::ui {

TweenRef DoFillAmount(Image* target, float to, float duration) {
    Handle<Image> h(target);
    return DoFloat(
        target, [h] { return h ? h->fillAmount() : 0.0f; },
        [h](float v) {
            if (h) h->SetFillAmount(v);
        },
        to, duration);
}

// Changes this graphic alone, since the canvas walk passes only group alpha down to children.
TweenRef DoFade(Graphic* target, float to, float duration) {
    Handle<Graphic> h(target);
    return DoFloat(
        target, [h] { return h ? h->alpha() : 0.0f; },
        [h](float v) {
            if (h) h->SetAlpha(v);
        },
        to, duration);
}

// Fades a whole subtree, because the walk multiplies group alpha downwards, except below a group
// that ignores its parents. `blocksRaycasts` is left as it is, so fading to 0 does not change that
// flag.
TweenRef DoFade(CanvasGroup* target, float to, float duration) {
    Handle<CanvasGroup> h(target);
    return DoFloat(
        target, [h] { return h ? h->alpha : 0.0f; },
        [h](float v) {
            if (h) h->alpha = v;
        },
        to, duration);
}

TweenRef DoColor(Graphic* target, Color to, float duration) {
    Handle<Graphic> h(target);
    return DoValue<Color>(
        target, [h] { return h ? h->color() : Color{}; },
        [h](Color c) {
            if (h) h->SetColor(c);
        },
        to, duration);
}

TweenRef DoAnchorPos(RectTransform* target, Vec2 to, float duration) {
    Handle<RectTransform> h(target);
    return DoValue<Vec2>(
        target, [h] { return h ? h->anchoredPosition() : Vec2{}; },
        [h](Vec2 p) {
            if (h) h->SetAnchoredPosition(p);
        },
        to, duration);
}

TweenRef DoSizeDelta(RectTransform* target, Vec2 to, float duration) {
    Handle<RectTransform> h(target);
    return DoValue<Vec2>(
        target, [h] { return h ? h->sizeDelta() : Vec2{}; },
        [h](Vec2 s) {
            if (h) h->SetSizeDelta(s);
        },
        to, duration);
}

}  // namespace engine::ui
