/*
 * Measures the screen once against an ideal size and keeps the results for the UI to read.
 * ScreenSetting supplies the ideal sides and the match, ScreenMetrics the device facts, and the
 * three Init overloads fill in whatever the caller left out, ending in the one that computes. Most
 * getters call Init themselves, so the first reader triggers the measuring. After that the values
 * stay fixed, even if the window changes; to measure other sizes, call Init with them before
 * anything reads.
 */
#include "_Base/ScreenFit/ScreenSizeManager.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "_Base/log/Log.h"
#include "engine/core/App.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"

namespace BaseFramework {

namespace {

// Lives in the application's state, so each App loads the setting for itself.
struct SettingSlot {
    bool loaded = false;
    ScreenSetting value;
};

std::string VecText(engine::Vec2 v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(v.x),
                  static_cast<double>(v.y));
    return buf;
}

// A missing key counts as success and leaves `out` at its default; false means the key is there
// but is not a number above 0.
bool ReadPositive(const nlohmann::json& doc, const char* key, float& out) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_number() || !(it->get<double>() > 0)) return false;
    out = it->get<float>();
    return true;
}

}  // namespace

const ScreenSetting& ScreenSetting::Get() {
    SettingSlot& slot = engine::App::Current().State<SettingSlot>();
    if (slot.loaded) return slot.value;
    // Set before loading, so a missing or malformed resource is reported once and not tried again.
    slot.loaded = true;
    auto text = engine::resources::Resources::Current().LoadText(RESOURCE);
    if (!text) {
        Log::E("ScreenSetting", "missing resource {0}, using the defaults", RESOURCE);
        return slot.value;
    }
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    // Values are gathered in a copy, so a good minimum next to a bad maximum does not leave the
    // setting half changed. Parsing without exceptions yields a non-object for broken text, which
    // fails the same test.
    ScreenSetting read;
    bool ok = doc.is_object() && ReadPositive(doc, "idealScreenSizeMin", read.idealScreenSizeMin) &&
              ReadPositive(doc, "idealScreenSizeMax", read.idealScreenSizeMax);
    if (ok) {
        auto match = doc.find("defaultMatch");
        if (match != doc.end()) {
            ok = match->is_number() && match->get<double>() >= 0 && match->get<double>() <= 1;
            if (ok) read.defaultMatch = match->get<float>();
        }
    }
    if (!ok) {
        Log::E("ScreenSetting", "malformed resource {0}, using the defaults", RESOURCE);
        return slot.value;
    }
    slot.value = read;
    return slot.value;
}

ScreenMetrics ScreenMetrics::FromPlatform() {
    const auto& screen = engine::platform::Screen::Current();
    ScreenMetrics m;
    m.size = {static_cast<float>(screen.width()), static_cast<float>(screen.height())};
    auto safe = screen.SafeAreaBottomLeft();
    // Only the size of the safe area is kept, not its position.
    m.safeArea = {safe.w, safe.h};
    m.orientation =
        m.size.x > m.size.y ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
    return m;
}

// Blending logarithms lets opposite stretches cancel: twice the width and half the height at t =
// 0.5 give 2 ^ 0 = 1, where a plain average would give 1.25. All four sides must be above 0.
float MatchScale(engine::Vec2 a, engine::Vec2 b, float t) {
    float lx = std::log2(a.x / b.x);
    float ly = std::log2(a.y / b.y);
    return std::exp2(engine::Lerp(lx, ly, t));
}

const char* ScreenOrientationName(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait:
            return "Portrait";
        case ScreenOrientation::PortraitUpsideDown:
            return "PortraitUpsideDown";
        case ScreenOrientation::LandscapeLeft:
            return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight:
            return "LandscapeRight";
        case ScreenOrientation::Unknown:
            break;
    }
    return "Unknown";
}

void ScreenSizeManager::Init() {
    if (_isInit) return;
    const ScreenSetting& s = ScreenSetting::Get();
    Init({s.idealScreenSizeMin, s.idealScreenSizeMax}, s.defaultMatch);
}

void ScreenSizeManager::Init(engine::Vec2 size, float math) {
    if (_isInit) return;
    Init(size, math, ScreenMetrics::FromPlatform());
}

// For a 1080 x 2400 portrait screen, an ideal of 720 x 1280 and a match of 0, the factor is 1080 /
// 720 = 1.5 and the canvas 720 x 1600. A safe area of 1080 x 2250 leaves 720 x 1500 usable and an
// offset of (0, 100).
void ScreenSizeManager::Init(engine::Vec2 size, float math, const ScreenMetrics& device) {
    if (_isInit) return;
    _orientation = device.orientation;
    _screenSize = device.size;
    _screenRatio = _screenSize.y != 0 ? _screenSize.x / _screenSize.y : 0;

    // The ideal sides may come in either order; they are sorted and then turned to the device's
    // orientation.
    float shortSide = std::min(size.x, size.y), longSide = std::max(size.x, size.y);
    if (IsPortrait()) {
        _idealSize = {shortSide, longSide};
    } else if (IsLandscape()) {
        _idealSize = {longSide, shortSide};
    }
    _idealRatio = _idealSize.y != 0 ? _idealSize.x / _idealSize.y : 0;

    // If a side is not positive the factor stays 1, which keeps the divisions below defined and
    // makes canvas units equal pixels.
    float e = 1;
    if (_idealSize.x > 0 && _idealSize.y > 0 && _screenSize.x > 0 && _screenSize.y > 0) {
        e = MatchScale(_screenSize, _idealSize, math);
    } else {
        Log::E(this, "cannot measure a screen of {0} against an ideal size of {1}",
               VecText(_screenSize), VecText(_idealSize));
    }
    _canvasSize = _screenSize / e;
    _canvasRealSize = _canvasSize;

    Log::I(this, "screensize: {0}, safeArea: {1}", VecText(_screenSize), VecText(device.safeArea));
    if (device.safeArea.x != _screenSize.x || device.safeArea.y != _screenSize.y) {
        _isSpecificScreen = true;
        _specificOffset = (_screenSize - device.safeArea) / e;
        _canvasRealSize = device.safeArea / e;
    }
    _canvasRealRatio = _canvasRealSize.y != 0 ? _canvasRealSize.x / _canvasRealSize.y : 0;

    // An equal ratio counts as not wider. In portrait, a usable canvas of 720 x 960 has ratio 0.75
    // against the ideal 0.5625, so it is wider and gives Height; 720 x 1500 has 0.48 and gives
    // Width. Landscape swaps the two.
    bool wider = _canvasRealRatio - _idealRatio > std::numeric_limits<float>::epsilon();
    if (wider) {
        _stretchType = IsPortrait() ? StretchType::Height : StretchType::Width;
    } else {
        _stretchType = IsPortrait() ? StretchType::Width : StretchType::Height;
    }
    _isInit = true;
}

// Does not call Init, unlike the getters below: the measuring itself asks this before _isInit is
// set, and would recurse without end. Before measuring it answers from the default, Portrait.
bool ScreenSizeManager::IsPortrait() {
    return _orientation == ScreenOrientation::Portrait ||
           _orientation == ScreenOrientation::PortraitUpsideDown;
}

bool ScreenSizeManager::IsLandscape() {
    return _orientation == ScreenOrientation::LandscapeLeft ||
           _orientation == ScreenOrientation::LandscapeRight;
}

float ScreenSizeManager::GetIdealRatio() {
    Init();
    return _idealRatio;
}
engine::Vec2 ScreenSizeManager::GetIdealSize() {
    Init();
    return _idealSize;
}
float ScreenSizeManager::GetScreenRatio() {
    Init();
    return _screenRatio;
}
engine::Vec2 ScreenSizeManager::GetScreenSize() {
    Init();
    return _screenSize;
}
float ScreenSizeManager::GetCanvasRealRatio() {
    Init();
    return _canvasRealRatio;
}
engine::Vec2 ScreenSizeManager::GetCanvasRealSize() {
    Init();
    return _canvasRealSize;
}
engine::Vec2 ScreenSizeManager::GetCanvasSize() {
    Init();
    return _canvasSize;
}
StretchType ScreenSizeManager::GetStretchType() {
    Init();
    return _stretchType;
}
bool ScreenSizeManager::IsSpecificScreen() {
    Init();
    return _isSpecificScreen;
}
engine::Vec2 ScreenSizeManager::GetSpecificOffset() {
    Init();
    return _specificOffset;
}

std::string ScreenSizeManager::ToString() {
    Init();
    // The text is built once and kept, which holds because the measured values do not change after
    // Init.
    if (_logString.empty()) {
        _logString = std::string("screenModle:") + ScreenOrientationName(_orientation) +
                     "\n idealRatio:" + FloatToText(_idealRatio) +
                     "\n idealSize:" + VecText(_idealSize) +
                     "\n screenRatio:" + FloatToText(_screenRatio) + "\n screenSize" +
                     VecText(_screenSize) + "\n canvasRealRatio:" + FloatToText(_canvasRealRatio) +
                     "\n canvasRealSize:" + VecText(_canvasRealSize);
    }
    return _logString;
}

}  // namespace BaseFramework
