#include "app/state/app_state.h"

#include <coroutine>
#include <filesystem>

#include "app/state/ai_choice.h"
#include "app/state/model_download_pace.h"
#include "app/state/notifier.h"
#include "app/state/off_thread.h"
#include "core/localai/model_downloader.h"
#include "core/news/news_service.h"

namespace ondrika {
namespace {

bool downloading(const ModelStatus& status) { return status.kind() == ModelStatus::Kind::downloading; }

}  // namespace

// The work handed to offThread is always a named lambda moved in, never a temporary written in the
// co_await expression: g++ 12 gets the lifetime of such a temporary wrong, and the strings its
// captures hold were then freed twice (a crash in the download's first test).

ModelCatalog::Hardware AppState::hardware() const {
    return hardware_ ? *hardware_ : ModelCatalog::Hardware::current();
}

std::optional<LocalModel> AppState::chosenModel() const {
    return AIChoice::chosenModel(settings_.builtInModelID, catalogue_, hardware());
}

std::shared_ptr<LocalModelRuntime> AppState::sharedRuntime() const {
    // The back-ends share the state's own runtime: an analysis still running on the pool keeps it.
    return runtime_;
}

QCoro::Task<std::shared_ptr<const AIAnalyst>> AppState::resolveAnalyst() {
    const AppSettings settings = settings_;
    AIChoice::Means means{chosenModel(), sharedRuntime(), secrets_.get(), endpoints_, http_};
    // The automatic choice probes the engine and Ollama, and the keys come from the keyring:
    // both wait, so neither runs on the GUI thread.
    auto choose = [settings, means] { return AIChoice::analyst(settings, means); };
    auto choosing = offThread(std::move(choose));
    std::shared_ptr<const AIAnalyst> analyst = co_await choosing;
    setActiveAIName(analyst ? std::optional(analyst->name()) : std::nullopt);
    co_return analyst;
}

std::shared_ptr<const DecisionMaker> AppState::resolveDecider(const AIAnalyst* analyst) const {
    const AIChoice::Means means{std::nullopt, sharedRuntime(), secrets_.get(), endpoints_, http_};
    return AIChoice::decider(settings_, analyst, means);
}

QCoro::Task<MarketAnalyzer> AppState::makeAnalyzer() {
    std::shared_ptr<const AIAnalyst> analyst = co_await resolveAnalyst();
    std::shared_ptr<const DecisionMaker> decider = resolveDecider(analyst.get());
    MarketAnalyzer analyzer(std::move(analyst), std::move(decider), settings_.bankroll, engineParams_,
                            settings_.experimentalSignals, polymarket_, NewsService(http_, endpoints_));
    analyzer.readArticles = settings_.readArticles;
    analyzer.clock = clock_;
    analyzer.pacer = pacer_;
    co_return analyzer;
}

QCoro::Task<> AppState::refreshModelStatus(bool autoStart) {
    // A running download owns the status.
    if (downloading(modelStatus_)) co_return;
    const std::optional<LocalModel> model = chosenModel();
    if (!model) {
        setModelStatus(ModelStatus::tooSmall());
        co_return;
    }
    std::shared_ptr<LlamaRuntime> runtime = runtime_;
    const LocalModel chosen = *model;
    auto ask = [runtime, chosen] {
        const bool present = runtime->isInstalled(chosen);
        return std::pair(present, present && LlamaRuntime::engineURL().has_value());
    };
    auto asking = offThread(std::move(ask));
    const std::pair<bool, bool> found = co_await asking;
    const bool installed = found.first;
    const bool engine = found.second;
    // A download started while the runtime was asked owns the status now.
    if (downloading(modelStatus_)) co_return;
    if (installed) {
        setModelStatus(engine ? ModelStatus::ready(*model) : ModelStatus::engineMissing(*model));
        co_return;
    }
    setModelStatus(ModelStatus::notInstalled(*model));
    const AIProviderChoice provider = settings_.provider;
    if (autoStart && (provider == AIProviderChoice::automatic || provider == AIProviderChoice::builtIn)) {
        startModelDownload();
    }
}

void AppState::startModelDownload() {
    const std::optional<LocalModel> model = chosenModel();
    if (!model || downloadTask) return;
    setModelStatus(ModelStatus::downloading(*model, 0));
    const CancelToken cancel;
    downloadTask = cancel;
    runningDownload_ = ++downloadCount_;
    // Reports are posted to the GUI thread however they are sent, so that one sent here after the
    // end is still judged by the rule below rather than applied on the spot.
    connect(this, &AppState::modelDownloadProgressed, this, &AppState::applyModelDownloadProgress,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    // Runs on by itself: the task ends when the download does, and clears downloadTask then.
    runModelDownload(*model, cancel, runningDownload_);
}

void AppState::pauseModelDownload() {
    if (downloadTask) downloadTask->cancel();
}

QCoro::Task<> AppState::runModelDownload(LocalModel model, CancelToken cancel, quint64 download) {
    const std::filesystem::path folder = runtime_->modelsDirectory();
    auto pace = std::make_shared<ModelDownloadPace>();
    // Called on the transfer thread: only the GUI thread writes the status, so the report is
    // posted there, tagged with its download.
    ModelDownloader::Progress progress = [this, pace, download](std::int64_t received, std::int64_t total) {
        if (pace->admit(received, total, std::chrono::steady_clock::now())) {
            Q_EMIT modelDownloadProgressed(download, received);
        }
    };
    std::optional<std::string> failure;
    try {
        auto transfer = [downloader = ModelDownloader(http_), model, folder, progress, cancel] {
            downloader.download(model, folder, progress, cancel);
        };
        auto transferring = offThread(std::move(transfer));
        co_await transferring;
    } catch (const Cancelled&) {
        failure = ModelDownloadError::cancelled().what();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // From here on, reports of this download are dropped: one still on its way would otherwise
    // put the status back to downloading for good.
    runningDownload_ = 0;
    if (failure) {
        setModelStatus(ModelStatus::paused(model, *failure));
    } else {
        auto findEngine = [] { return LlamaRuntime::engineURL().has_value(); };
        auto finding = offThread(std::move(findEngine));
        const bool engine = co_await finding;
        setModelStatus(engine ? ModelStatus::ready(model) : ModelStatus::engineMissing(model));
        notify("Your private analyst is ready",
               "Ondrika AI runs entirely on this computer. Nothing you analyse leaves it.");
    }
    downloadTask.reset();
}

void AppState::applyModelDownloadProgress(quint64 download, qint64 receivedBytes) {
    if (download == 0 || download != runningDownload_ || !downloading(modelStatus_)) return;
    const std::optional<LocalModel>& model = modelStatus_.model();
    if (!model) return;
    setModelStatus(ModelStatus::downloading(*model, receivedBytes));
}

QCoro::Task<> AppState::deleteModel(LocalModel model) {
    std::shared_ptr<LlamaRuntime> runtime = runtime_;
    auto remove = [runtime, model] {
        // Whatever model the server serves, it goes first: it may hold the file open.
        runtime->stop();
        std::error_code ignored;
        std::filesystem::remove(runtime->modelURL(model), ignored);
    };
    auto removing = offThread(std::move(remove));
    co_await removing;
    co_await refreshModelStatus(false);
}

}  // namespace ondrika
