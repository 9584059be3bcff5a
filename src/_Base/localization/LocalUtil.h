#pragma once

#include <string>
#include <string_view>

namespace BaseFramework {

/// The device's country and language, asked of the native side; the default when it names none.
class LocalUtil {
  public:
    static std::string GetCountry(std::string_view defaultCountry);
    static std::string GetLanguage(std::string_view defaultLanguage);
};

}  // namespace BaseFramework
