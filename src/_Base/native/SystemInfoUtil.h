#pragma once

#include <string_view>

namespace BaseFramework {

/// Device capability checks.
class SystemInfoUtil {
  public:
    /// Whether the graphics device can afford blurred backgrounds: an Adreno GPU of the 500
    /// series or later, or any other GPU with at least 1024 MB of graphics memory. The device
    /// name is logged at info level.
    static bool IsGpuSupportBlur();
    /// The same for a given device name and graphics memory (MB); an empty name gives false.
    static bool IsGpuSupportBlur(std::string_view graphicsDeviceName, int graphicsMemorySize);
};

}  // namespace BaseFramework
