/*
 * Clamps a level into the prize table before indexing, so 0 reads 2000 and 60 reads 40500.
 */
#include "protocol/Smash.h"

#include <algorithm>

namespace protocol::smash {

int32_t MaxCoupons(int64_t highestLevel) {
    const int64_t level = std::clamp<int64_t>(highestLevel, kFirstLevel, kLastLevel);
    return kMaxCoupons[static_cast<size_t>(level - 1)];
}

}  // namespace protocol::smash
