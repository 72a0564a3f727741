// Kept apart from the record so that programs using the engine without a store need not link one.
#include "core/engine/engine_params.h"
#include "core/storage/local_store.h"

namespace ondrika {

EngineParams loadEngineParams(const LocalStore& store) {
    auto loaded = store.load(kEngineParamsKey, engineParamsFromJson);
    return loaded.value ? std::move(*loaded.value) : EngineParams::shipped();
}

void saveEngineParams(LocalStore& store, const EngineParams& params) { store.save(kEngineParamsKey, toJson(params)); }

}  // namespace ondrika
