#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// A position fix of the location service.
struct LocationFix {
    float latitude = 0;
    float longitude = 0;
    float altitude = 0;
    float horizontalAccuracy = 0;
    /// Wall-clock seconds since the Unix epoch when the fix was taken.
    double timestamp = 0;
};

struct NetworkInterfaceInfo {
    std::string name;
    /// What the system calls the interface; on Linux, its name.
    std::string description;
    /// Hardware address as uppercase hexadecimal digits without separators; empty for
    /// interfaces without one (loopback, tunnels).
    std::string hardwareAddress;
};

/// Device services of the desktop platform. Process-wide state (the location service, the
/// advertising identifier, the graphics device, the URL opener) lives on the application.
class Device {
  public:
    /// "(UTC+08:00) Asia/Shanghai"; "(UTC) UTC" at offset zero. The offset is the zone's
    /// standard offset now (daylight saving time not counted).
    static std::string TimeZoneDisplayName();
    /// Two-letter region code from the locale environment (LC_ALL, LC_MESSAGES, LANG), e.g.
    /// "CN" for zh_CN.UTF-8; empty when the locale names none.
    static std::string RegionCode();
    /// Language code from the same environment ("zh"); empty when the locale names none.
    static std::string LanguageCode();
    /// The network interfaces, in the system's order.
    static std::vector<NetworkInterfaceInfo> NetworkInterfaces();

    /// Name and memory of the graphics device, as the renderer reported them (settings
    /// `device.graphicsDeviceName` and `device.graphicsMemoryMB` override).
    static std::string GraphicsDeviceName();
    static int GraphicsMemoryMB();
    static void SetGraphicsDevice(std::string name, int memoryMB);

    /// Opens an http or https URL with the system's handler (the settings' `device.urlOpener`,
    /// default xdg-open, started without a shell). Anything else (another scheme, no host,
    /// control characters or spaces) is refused and logged. Returns whether it was handed on.
    static bool OpenUrl(const std::string& url);
    /// Replaces the system handler (tests, automation); empty restores it.
    static void SetUrlOpener(std::function<bool(const std::string& url)> opener);
};

/// The location service. The desktop has no receiver: its fix is the settings'
/// `device.location` ({"latitude": .., "longitude": ..}), none by default. The last fix stays
/// readable after the service is switched off.
class LocationService {
  public:
    static void Start();
    static void Stop();
    static bool IsRunning();
    static std::optional<LocationFix> LastFix();
};

/// The platform's advertising identifier: made once at random and kept in the data directory
/// (in memory only without one; the settings' `device.advertisingId` overrides), delivered on
/// the main thread in a later frame.
class AdvertisingId {
  public:
    using Callback =
        std::function<void(const std::string& id, bool trackingEnabled, const std::string& error)>;
    static void Request(Callback callback);
};

}  // namespace engine
