#include "cash/CashServerHelper.h"

#include <utility>

#include "engine/core/App.h"

namespace {

template <class T>
void AnswerTransportFailure(std::function<void(const ResponseData<T>&)> action) {
    if (!action) return;
    engine::App::Current().mainThread().Post([action = std::move(action)] {
        ResponseData<T> failed;
        failed.code = CashServerHelper::CODE_TRANSPORT_FAILURE;
        failed.message = "cash server not reachable";
        action(failed);
    });
}

}  // namespace

CashServerHelper::Backend& CashServerHelper::backend() {
    return engine::App::Current().State<Backend>();
}

void CashServerHelper::ConsumeDiamond(int64_t amount, int32_t type, BalanceAction action) {
    if (auto& send = backend().consumeDiamond) {
        send(amount, type, std::move(action));
        return;
    }
    AnswerTransportFailure(std::move(action));
}
