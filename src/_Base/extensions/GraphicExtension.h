#pragma once

// Colour setters on graphics and images that return their receiver (typed as passed), and
// colour arithmetic. Missing receivers are left alone.

#include <string_view>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace BaseFramework {

struct GraphicExtension {
    template <class G>
    static G* ColorAlpha(G* g, float a) {
        if (g) g->SetColor(WithChannel(g->color(), 3, a));
        return g;
    }
    template <class G>
    static G* ColorRed(G* g, float r) {
        if (g) g->SetColor(WithChannel(g->color(), 0, r));
        return g;
    }
    template <class G>
    static G* ColorGreen(G* g, float v) {
        if (g) g->SetColor(WithChannel(g->color(), 1, v));
        return g;
    }
    template <class G>
    static G* ColorBlue(G* g, float b) {
        if (g) g->SetColor(WithChannel(g->color(), 2, b));
        return g;
    }
    template <class G>
    static G* Color(G* g, engine::Color c) {
        if (g) g->SetColor(c);
        return g;
    }

  private:
    static engine::Color WithChannel(engine::Color c, int channel, float v) {
        (channel == 0 ? c.r : channel == 1 ? c.g : channel == 2 ? c.b : c.a) = v;
        return c;
    }
};

struct ImageExtension {
    /// The image's fill (the engine keeps it within 0..1).
    static engine::ui::Image* FillAmount(engine::ui::Image* image, float amount) {
        if (image) image->SetFillAmount(amount);
        return image;
    }
};

struct ColorExtension {
    using Color = engine::Color;

    static Color NewR(Color c, float r) { return {r, c.g, c.b, c.a}; }
    static Color NewG(Color c, float g) { return {c.r, g, c.b, c.a}; }
    static Color NewB(Color c, float b) { return {c.r, c.g, b, c.a}; }
    static Color NewA(Color c, float a) { return {c.r, c.g, c.b, a}; }
    /// The colour with its alpha multiplied by `factor` (0: invisible, 1: unchanged).
    static Color Fade(Color c, float factor) { return {c.r, c.g, c.b, c.a * factor}; }
    /// The colour multiplied channel by channel with `tint`, alpha included.
    static Color Tint(Color c, Color tint) { return c * tint; }
    /// A colour from "#RRGGBB" or "#RRGGBBAA" (the "#" optional, hex digits of either case).
    /// Anything else logs a warning and gives `fallback`.
    static Color ToColor(std::string_view hex, Color fallback = Color::White());
};

}  // namespace BaseFramework
