#pragma once

// How the device screen relates to the ideal screen the UI is laid out for, measured once per
// run: the screen-to-canvas factor, the canvas size, the usable canvas inside the safe area and
// which way the canvas is stretched against the ideal proportion.

#include <string>

#include "_Base/pools/Singleton.h"
#include "engine/core/Math.h"

namespace BaseFramework {

/// The ideal screen (canvas units) and the default width/height match, from the resource
/// "ScreenSetting".
struct ScreenSetting {
    float idealScreenSizeMin = 720;
    float idealScreenSizeMax = 1280;
    /// 0 = match width, 1 = match height.
    float defaultMatch = 0;

    static constexpr const char* RESOURCE = "ScreenSetting";
    /// Loaded once per application; a missing or malformed resource logs an error and keeps the
    /// defaults above.
    static const ScreenSetting& Get();
};

enum class StretchType { None = 0, Width = 1, Height = 2 };

enum class ScreenOrientation {
    Unknown,
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight
};

/// The device facts the manager measures: screen size in pixels, safe-area size, orientation.
struct ScreenMetrics {
    engine::Vec2 size;
    engine::Vec2 safeArea;
    ScreenOrientation orientation = ScreenOrientation::Portrait;

    /// The platform's screen: the canvas as drawn in the window, its safe area, and portrait
    /// unless the window is wider than tall.
    static ScreenMetrics FromPlatform();
};

class ScreenSizeManager : public Singleton<ScreenSizeManager> {
  public:
    /// Measures with the ScreenSetting values; only the first measuring call does anything.
    void Init();
    void Init(engine::Vec2 size, float math);
    /// Measures against the given device facts (Init measures the platform's).
    void Init(engine::Vec2 size, float math, const ScreenMetrics& device);

    bool IsPortrait();
    bool IsLandscape();
    float GetIdealRatio();
    engine::Vec2 GetIdealSize();
    float GetScreenRatio();
    engine::Vec2 GetScreenSize();
    float GetCanvasRealRatio();
    engine::Vec2 GetCanvasRealSize();
    engine::Vec2 GetCanvasSize();
    StretchType GetStretchType();
    bool ShouldFix() { return GetStretchType() != StretchType::None; }
    bool IsSpecificScreen();
    engine::Vec2 GetSpecificOffset();
    std::string ToString();

    bool isInit() const { return _isInit; }

  private:
    friend class Singleton<ScreenSizeManager>;
    ScreenSizeManager() = default;

    bool _isSpecificScreen = false;
    engine::Vec2 _specificOffset;
    bool _isInit = false;
    StretchType _stretchType = StretchType::None;
    float _idealRatio = 0;
    engine::Vec2 _idealSize;
    float _screenRatio = 0;
    engine::Vec2 _screenSize;
    float _canvasRealRatio = 0;
    engine::Vec2 _canvasRealSize;
    engine::Vec2 _canvasSize;
    std::string _logString;
    ScreenOrientation _orientation = ScreenOrientation::Portrait;
};

/// 2 ^ lerp(log2(a.x / b.x), log2(a.y / b.y), t): the scale between two sizes, matched by width
/// (t = 0), height (t = 1) or in between.
float MatchScale(engine::Vec2 a, engine::Vec2 b, float t);

const char* ScreenOrientationName(ScreenOrientation o);

}  // namespace BaseFramework
