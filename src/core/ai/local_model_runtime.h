#pragma once

#include <string>

#include "core/ai/local_model.h"
#include "core/util/cancel.h"

namespace ondrika {

// What the built-in back-ends need of the application's one inference-server runtime. The
// runtime owns the server process; the back-ends only ask it for a server and then talk to it in
// the OpenAI style.
class LocalModelRuntime {
public:
    virtual ~LocalModelRuntime() = default;
    // True when the server program is found and the model's file is present.
    virtual bool canStart(const LocalModel& model) = 0;
    // The base address ("http://127.0.0.1:PORT") of a healthy server that serves `model`, reusing
    // a running one or starting it. Throws the runtime's own errors when it cannot.
    virtual std::string ensureRunning(const LocalModel& model, const CancelToken& cancel) = 0;
};

}  // namespace ondrika
