#include "core/storage/keychain.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "core/util/text.h"

namespace ondrika {
namespace {

constexpr const char* unavailable = "No system keyring is available";

// A keyring that waits on a prompt nobody can answer must not freeze the caller.
constexpr auto callLimit = std::chrono::seconds(20);

const SecretSchema& schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = Keychain::service;
        // Items are found by their attributes alone, whoever wrote them.
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return value;
}

// True when a session bus can be reached without starting one. Without this check GLib would
// try to autolaunch a bus for an X11 display, which can hang or leave a daemon behind.
bool sessionBusExists() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat info {};
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// Cancels the keyring call when it runs past `callLimit`.
class Deadline {
public:
    Deadline() : cancellable_(g_cancellable_new()), watcher_([this] { watch(); }) {}
    ~Deadline() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        wake_.notify_one();
        watcher_.join();
        g_object_unref(cancellable_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    GCancellable* cancellable() const { return cancellable_; }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, callLimit, [this] { return finished_; })) g_cancellable_cancel(cancellable_);
    }

    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::thread watcher_;
};

// Errors that mean the Secret Service could not be reached at all, as opposed to a refusal.
bool isUnreachable(const GError* error) {
    if (error->domain == G_IO_ERROR) return true;
    if (error->domain != G_DBUS_ERROR) return false;
    switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_UNKNOWN_METHOD:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
            return true;
        default:
            return false;
    }
}

// The error's own text without the D-Bus error name in front of it.
std::string reasonOf(const GError* error) {
    if (!error || !error->message) return {};
    GError* copy = g_error_copy(error);
    g_dbus_error_strip_remote_error(copy);
    std::string text = copy->message;
    g_error_free(copy);
    return text;
}

// The sentence for a failed store or removal. Keyring messages never carry the secret itself.
[[noreturn]] void fail(const GError* error, const std::string& what) {
    const std::string reason = reasonOf(error);
    if (error && isUnreachable(error)) {
        throw KeychainError(reason.empty() ? std::string(unavailable) : std::string(unavailable) + ": " + reason);
    }
    throw KeychainError(what + " (" + (reason.empty() ? "the keyring refused it" : reason) + ").");
}

}  // namespace

std::optional<std::string> Keychain::get(const std::string& account) const {
    if (!sessionBusExists()) return std::nullopt;
    Deadline deadline;
    GError* rawError = nullptr;
    ValuePtr value(secret_password_lookup_binary_sync(&schema(), deadline.cancellable(), &rawError, "service", service,
                                                      "account", account.c_str(), nullptr));
    ErrorPtr error(rawError);
    if (error || !value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (!bytes) return std::nullopt;
    return Text::validUTF8(std::string_view(bytes, length));
}

bool Keychain::exists(const std::string& account) const {
    if (!sessionBusExists()) return false;
    Deadline deadline;
    GError* rawError = nullptr;
    // Without SECRET_SEARCH_LOAD_SECRETS the secrets stay in the keyring, and without
    // SECRET_SEARCH_UNLOCK nobody is asked to unlock anything.
    GList* items = secret_password_search_sync(&schema(), SECRET_SEARCH_NONE, deadline.cancellable(), &rawError,
                                               "service", service, "account", account.c_str(), nullptr);
    ErrorPtr error(rawError);
    const bool found = !error && items != nullptr;
    g_list_free_full(items, g_object_unref);
    return found;
}

void Keychain::set(const std::string& account, const std::optional<std::string>& value) {
    if (!sessionBusExists()) throw KeychainError(unavailable);
    Deadline deadline;
    GError* rawError = nullptr;
    if (value && !value->empty()) {
        ValuePtr secret(secret_value_new(value->data(), static_cast<gssize>(value->size()), "text/plain"));
        const std::string label = std::string("Ondrika: ") + account;
        // The Secret Service replaces an item with the same attributes in place, so a failed
        // write never leaves the account without its old secret.
        const gboolean stored =
            secret_password_store_binary_sync(&schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.get(),
                                              deadline.cancellable(), &rawError, "service", service, "account",
                                              account.c_str(), nullptr);
        ErrorPtr error(rawError);
        if (!stored || error) fail(error.get(), "The secret \"" + account + "\" could not be saved in the system keyring");
        return;
    }
    // False without an error only means there was nothing to remove.
    secret_password_clear_sync(&schema(), deadline.cancellable(), &rawError, "service", service, "account",
                               account.c_str(), nullptr);
    ErrorPtr error(rawError);
    if (error) fail(error.get(), "The secret \"" + account + "\" could not be removed from the system keyring");
}

}  // namespace ondrika
