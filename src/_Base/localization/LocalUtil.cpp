/*
 * Forwards both locale queries, with the caller's fallback, to the Android native layer, so
 * callers need not include it.
 */
#include "_Base/localization/LocalUtil.h"

#include "_Base/native/AndroidNative.h"

namespace BaseFramework {

std::string LocalUtil::GetCountry(std::string_view defaultCountry) {
    return AndroidNative::Local::GetCountry(defaultCountry);
}

std::string LocalUtil::GetLanguage(std::string_view defaultLanguage) {
    return AndroidNative::Local::GetLanguage(defaultLanguage);
}

}  // namespace BaseFramework
