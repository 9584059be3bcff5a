/*
 * Decides whether the device can afford blur from its graphics device name and memory size. The
 * no-argument overload reads both from the engine and passes them on, so the rule itself can be
 * run on given values. An Adreno model number settles the answer when one can be read; otherwise
 * memory decides.
 */
#include "_Base/native/SystemInfoUtil.h"

#include <charconv>
#include <string>
#include <vector>

#include "_Base/log/Log.h"
#include "engine/services/device/Device.h"

namespace BaseFramework {

namespace {

// A whole number as the platform's integer parser reads one: an optional sign, then digits only.
bool ParseWhole(std::string_view text, long long& out) {
    // std::from_chars accepts a leading minus but not a plus, so the plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed, so "640" passes and "640v2" does not.
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool SystemInfoUtil::IsGpuSupportBlur() {
    return IsGpuSupportBlur(engine::Device::GraphicsDeviceName(),
                            engine::Device::GraphicsMemoryMB());
}

bool SystemInfoUtil::IsGpuSupportBlur(std::string_view name, int memoryMb) {
    Log::I("SystemInfoUtil", "graphicsDeviceName:" + std::string(name));
    if (name.empty()) return false;
    if (name.find("Adreno") != std::string_view::npos) {
        std::vector<std::string_view> parts;
        size_t start = 0;
        while (start <= name.size()) {
            size_t space = name.find(' ', start);
            if (space == std::string_view::npos) space = name.size();
            if (space > start) parts.push_back(name.substr(start, space - start));
            start = space + 1;
        }
        long long model = 0;
        // "Adreno (TM) 640" splits into three parts and 640 passes, whatever the memory; 418
        // fails. A last part that is no number falls through to the memory test.
        if (!parts.empty() && ParseWhole(parts.back(), model)) return model >= 500;
    }
    return memoryMb >= 1024;
}

}  // namespace BaseFramework
