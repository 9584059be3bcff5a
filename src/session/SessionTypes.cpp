#include "session/SessionTypes.h"

#include "engine/resources/Template.h"
#include "session/GameManager.h"

void RegisterSessionTypes() {
    auto& r = engine::resources::TypeRegistry::Current();
    r.Register<GameManager>("GameManager");
    r.Register<GameController>("GameController");
    r.Register<MainCamera>("MainCamera");
}
