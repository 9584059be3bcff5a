#include "engine/services/device/Device.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/App.h"
#include "engine/services/Services.h"
#include "engine/services/common/ServiceLog.h"
#include "engine/services/crypto/Crypto.h"
#include "engine/services/http/CurlLibrary.h"
#include "engine/services/settings/Settings.h"
#include "engine/services/time/DateTime.h"

extern char** environ;

namespace engine {

namespace {

struct DeviceState {
    std::string graphicsName;
    int graphicsMemory = 0;
    std::function<bool(const std::string&)> opener;
    bool locationRunning = false;
    // Stays true after Stop, which is what keeps LastFix answering once the service is off.
    bool locationEverStarted = false;
    // Seconds since the Unix epoch; every fix carries this start time as its timestamp, not the
    // time of the query.
    double locationStartedAt = 0;
    std::string advertisingId;
};

DeviceState& State() {
    return App::Current().State<DeviceState>();
}

// The locale name that decides region and language: the first set of LC_ALL, LC_MESSAGES, LANG.
std::string LocaleName() {
    // LC_ALL comes first because it overrides the other two. A variable that is set but empty
    // counts as unset, so the next one is tried.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return {};
}

// Splits "zh_CN.UTF-8@x" into ("zh", "CN"); C and POSIX name nothing.
std::pair<std::string, std::string> LocaleParts() {
    std::string name = LocaleName();
    if (name == "C" || name == "POSIX" || name.starts_with("C.")) return {};
    // Cuts the encoding and modifier, whichever comes first: "de_DE@euro" becomes "de_DE".
    std::size_t end = name.find_first_of(".@");
    if (end != std::string::npos) name.resize(end);
    std::string lang = name, region;
    // A hyphen separates as well, so "pt-BR" gives "pt" and "BR". Without a separator the whole
    // name is the language.
    if (auto us = name.find_first_of("_-"); us != std::string::npos) {
        lang = name.substr(0, us);
        region = name.substr(us + 1);
    }
    auto letters = [](const std::string& s, std::size_t lo, std::size_t hi) {
        if (s.size() < lo || s.size() > hi) return false;
        for (char c : s)
            if (!std::isalpha(static_cast<unsigned char>(c))) return false;
        return true;
    };
    // A language that is not two or three letters discards the region too, so a region is never
    // returned alone.
    if (!letters(lang, 2, 3)) return {};
    for (auto& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only the region is dropped here: "es_419" still gives "es", and "zh_Hans_CN" gives "zh"
    // because "Hans_CN" is not two letters.
    if (!letters(region, 2, 2)) region.clear();
    for (auto& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {lang, region};
}

bool SafeHttpUrl(const std::string& url, std::string& why) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) {
            why = "contains spaces or control characters";
            return false;
        }
    const CurlApi* curl = Curl();
    if (!curl) {
        why = "cannot be checked (" + CurlError() + ")";
        return false;
    }
    CURLU* u = curl->url();
    if (!u) {
        why = "out of memory";
        return false;
    }
    bool ok = false;
    if (curl->url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        why = "is not a well-formed URL";
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        curl->url_get(u, CURLUPART_SCHEME, &scheme, 0);
        curl->url_get(u, CURLUPART_HOST, &host, 0);
        std::string s = scheme ? scheme : "";
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (s != "http" && s != "https")
            why = "is not an http or https URL";
        else if (!host || !*host)
            why = "has no host";
        else
            ok = true;
        curl->free(scheme);
        curl->free(host);
    }
    curl->url_cleanup(u);
    return ok;
}

// The URL travels as a single argument with no shell between, so characters such as & or $ stay
// literal. The setting is taken whole as a program name; arguments written into it are not split
// off. True means the program was started, not that a page appeared.
bool SpawnOpener(const std::string& url) {
    std::string command = Settings::Current().GetString("device.urlOpener", "xdg-open");
    std::vector<char*> argv{command.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, hence strerror(rc) rather than errno.
    int rc = ::posix_spawnp(&pid, command.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        ServiceLog(LogType::Error, "[Device] cannot start " + command + ": " + std::strerror(rc));
        return false;
    }
    // The handler may live as long as the browser; reap it whenever it ends.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

// Returns the first line without its newline; a missing or unreadable file gives an empty string.
std::string ReadSmallFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string s;
    std::getline(in, s);
    return s;
}

}  // namespace

std::string Device::TimeZoneDisplayName() {
    // From seconds to minutes: -12600 becomes -210, printed as "-03:30". The sign is taken off
    // first so that neither the hours nor the remainder comes out negative.
    auto off = LocalStandardOffset().count() / 60;
    std::string name = LocalZoneName();
    if (off == 0) return "(UTC) " + name;
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%02lld:%02lld", sign, static_cast<long long>(off / 60),
                  static_cast<long long>(off % 60));
    return std::string("(UTC") + buf + ") " + name;
}

std::string Device::RegionCode() {
    return LocaleParts().second;
}
std::string Device::LanguageCode() {
    return LocaleParts().first;
}

std::vector<NetworkInterfaceInfo> Device::NetworkInterfaces() {
    std::vector<NetworkInterfaceInfo> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        ServiceLog(LogType::Warning, "[Device] cannot list network interfaces");
        return out;
    }
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs lists an interface once per address, and an entry may have no address at all.
        // Keeping only the AF_PACKET entries avoids repeats and picks those that carry the
        // hardware address.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || !a->ifa_name) continue;
        NetworkInterfaceInfo info;
        info.name = a->ifa_name;
        info.description = a->ifa_name;
        if (!(a->ifa_flags & IFF_LOOPBACK)) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            // The reported length can exceed the 8 bytes of sll_addr, so it is capped to stay
            // inside the array. An Ethernet length of 6 gives 12 digits.
            std::size_t len =
                ll->sll_halen > sizeof ll->sll_addr ? sizeof ll->sll_addr : ll->sll_halen;
            info.hardwareAddress = crypto::HexEncode(std::span(ll->sll_addr, len), true);
        }
        out.push_back(std::move(info));
    }
    ::freeifaddrs(list);
    return out;
}

std::string Device::GraphicsDeviceName() {
    auto& settings = Settings::Current();
    // An override that is empty or not a string is ignored, and the name given to
    // SetGraphicsDevice is used.
    if (auto* v = settings.Find("device.graphicsDeviceName");
        v && v->is_string() && !v->get_ref<const std::string&>().empty())
        return v->get<std::string>();
    return State().graphicsName;
}

int Device::GraphicsMemoryMB() {
    // Zero, negative and non-integer overrides fall through to the stored value; the upper bound
    // keeps the cast to int exact.
    if (auto* v = Settings::Current().Find("device.graphicsMemoryMB");
        v && v->is_number_integer() && v->get<long long>() > 0 && v->get<long long>() < (1 << 30))
        return static_cast<int>(v->get<long long>());
    return State().graphicsMemory;
}

void Device::SetGraphicsDevice(std::string name, int memoryMB) {
    auto& st = State();
    st.graphicsName = std::move(name);
    st.graphicsMemory = memoryMB;
}

bool Device::OpenUrl(const std::string& url) {
    std::string why;
    // Checked before choosing an opener, so a replacement set through SetUrlOpener also receives
    // only URLs that passed.
    if (!SafeHttpUrl(url, why)) {
        ServiceLog(LogType::Warning, "[Device] refused to open a URL that " + why);
        return false;
    }
    auto& st = State();
    if (st.opener) return st.opener(url);
    return SpawnOpener(url);
}

void Device::SetUrlOpener(std::function<bool(const std::string&)> opener) {
    State().opener = std::move(opener);
}

void LocationService::Start() {
    auto& st = State();
    // A second Start while running keeps the first start time; a Start after Stop takes a new one.
    if (st.locationRunning) return;
    st.locationRunning = true;
    st.locationEverStarted = true;
    st.locationStartedAt = static_cast<double>(DateTime::UtcNow().ToUnixMilliseconds()) / 1000.0;
}

void LocationService::Stop() {
    State().locationRunning = false;
}
bool LocationService::IsRunning() {
    return State().locationRunning;
}

std::optional<LocationFix> LocationService::LastFix() {
    auto& st = State();
    if (!st.locationEverStarted) return std::nullopt;
    // Looked up on each call, so a changed setting shows in the next fix without a restart of the
    // service.
    const json::Value* v = Settings::Current().Find("device.location");
    if (!v || v->is_null()) return std::nullopt;
    struct FixSetting {
        double latitude = 0, longitude = 0, altitude = 0, horizontalAccuracy = 0;
        ENGINE_JSON_FIELDS(FixSetting, latitude, longitude, altitude, horizontalAccuracy)
    };
    FixSetting fs;
    auto s = json::FromJson(*v, fs);
    // Presence is tested separately because a missing coordinate would stay at its default of 0,
    // which is in range and would pass for a real position.
    if (!s || !v->contains("latitude") || !v->contains("longitude") || fs.latitude < -90 ||
        fs.latitude > 90 || fs.longitude < -180 || fs.longitude > 180) {
        ServiceLog(LogType::Warning,
                   "[Device] device.location needs latitude (-90..90) and longitude (-180..180); "
                   "no fix");
        return std::nullopt;
    }
    return LocationFix{static_cast<float>(fs.latitude), static_cast<float>(fs.longitude),
                       static_cast<float>(fs.altitude), static_cast<float>(fs.horizontalAccuracy),
                       st.locationStartedAt};
}

// Settles the id on the first call, in the order setting, stored file, new GUID, and caches it;
// later calls do not look at the setting again. Only a newly made id is written to disk, and a
// failed write still leaves it usable for this run.
void AdvertisingId::Request(Callback callback) {
    auto& st = State();
    if (st.advertisingId.empty()) {
        std::string id = Settings::Current().Has("device.advertisingId")
                             ? Settings::Current().GetString("device.advertisingId")
                             : std::string();
        auto dir = Services::DataDir();
        auto file = dir.empty() ? std::filesystem::path{} : dir / "advertising_id";
        if (id.empty() && !file.empty()) {
            std::string stored = ReadSmallFile(file);
            // A GUID has 32 digits and 4 hyphens, so a line of any other length, such as one cut
            // short, is discarded and a new id replaces it.
            if (stored.size() == 36) id = stored;
        }
        if (id.empty()) {
            id = crypto::NewGuid();
            if (!file.empty()) {
                std::ofstream out(file, std::ios::binary | std::ios::trunc);
                out << id << '\n';
                if (!out) ServiceLog(LogType::Warning, "[Device] cannot keep the advertising id");
            }
        }
        st.advertisingId = id;
    }
    std::string id = st.advertisingId;
    // Posted even when the id is already cached, so the callback does not run inside Request.
    App::Current().mainThread().Post([callback = std::move(callback), id] {
        if (callback) callback(id, true, "");
    });
}

}  // namespace engine
