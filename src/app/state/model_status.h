#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ai/local_model.h"

namespace ondrika {

// Where the built-in AI's chosen model stands, as the state publishes it. Each case carries only
// its own payload, so two statuses are equal exactly when their cases and payloads are.
class ModelStatus {
public:
    enum class Kind {
        notInstalled,   // the model's file is not on this computer
        downloading,    // the download runs
        paused,         // the last download failed
        ready,          // the file is present and the engine is found
        engineMissing,  // the file is present but no engine program is found
        checking,       // not yet worked out
        tooSmall,       // this computer has no recommended model
    };

    ModelStatus() = default;  // checking

    static ModelStatus notInstalled(LocalModel model);
    static ModelStatus downloading(LocalModel model, std::int64_t receivedBytes);
    static ModelStatus paused(LocalModel model, std::string message);
    static ModelStatus ready(LocalModel model);
    static ModelStatus engineMissing(LocalModel model);
    static ModelStatus checking();
    static ModelStatus tooSmall();

    Kind kind() const { return kind_; }
    // The model of every case but checking and tooSmall.
    const std::optional<LocalModel>& model() const { return model_; }
    std::int64_t receivedBytes() const { return receivedBytes_; }  // downloading only; 0 otherwise
    const std::string& message() const { return message_; }      // paused only: why the download failed

    // The one line the top bar and the settings window show: "AI ready · private, on this
    // computer", "Setting up AI · 42%" and so on. A paused status never shows its message here.
    std::string shortText() const;

    friend bool operator==(const ModelStatus&, const ModelStatus&) = default;

private:
    ModelStatus(Kind kind, std::optional<LocalModel> model, std::int64_t receivedBytes = 0, std::string message = {});

    Kind kind_ = Kind::checking;
    std::optional<LocalModel> model_;
    std::int64_t receivedBytes_ = 0;
    std::string message_;
};

}  // namespace ondrika
