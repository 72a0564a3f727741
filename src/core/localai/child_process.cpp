/*
 * Starts a program by fork and exec, passes what it prints to a callback and ends it on request.
 * The constructor hands the fork to one long-lived launcher thread, learns through a status pipe
 * whether the exec worked, then starts a reader thread for the output. Two locks divide the shared
 * state: one covers reaping and signalling, the other tells waiters that the output has ended.
 * Destruction stops the child first, then wakes and joins the reader, which uses the state by
 * plain reference.
 */
#include "core/localai/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/localai/process_table.h"

namespace ondrika {
namespace {

std::system_error systemError(int code, const char* what) { return std::system_error(code, std::generic_category(), what); }

// Leaves -1 behind, so a second close of the same variable does nothing and can't hit a number
// that has since been reused.
void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The one thread children are started from (see the header). Never destroyed, so it lasts until
// the process ends.
class Launcher {
public:
    static Launcher& shared() {
        static Launcher* const launcher = new Launcher();
        return *launcher;
    }

    // Runs `task` on the launcher thread and waits for it; its exception is rethrown here.
    void run(const std::function<void()>& task) {
        // The job lives on the caller's stack and the queue holds just its address. That works
        // because run() doesn't return before done is set, after which the loop leaves the job
        // alone. A task must not call run() itself: it would wait for the thread it occupies.
        Job job{&task, nullptr, false};
        std::unique_lock lock(mutex_);
        jobs_.push_back(&job);
        wake_.notify_all();
        finished_.wait(lock, [&] { return job.done; });
        if (job.error) std::rethrow_exception(job.error);
    }

private:
    struct Job {
        const std::function<void()>* task;
        std::exception_ptr error;
        bool done = false;
    };

    Launcher() { std::thread([this] { loop(); }).detach(); }

    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !jobs_.empty(); });
            Job* job = jobs_.front();
            jobs_.pop_front();
            // Released while the task runs, so other callers can queue meanwhile; their jobs still
            // run one at a time, in order of arrival.
            lock.unlock();
            try {
                (*job->task)();
            } catch (...) {
                job->error = std::current_exception();
            }
            lock.lock();
            job->done = true;
            // All are woken because several callers may be waiting here, each for its own job.
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<Job*> jobs_;
};

}  // namespace

struct ChildProcess::State {
    pid_t pid = -1;
    int pidfd = -1;  // -1 where the kernel offers none; then signals and waits go by pid
    std::mutex mutex;  // guards the reaping
    bool reaped = false;

    int outputFd = -1;
    int wakeFd = -1;
    Output output;
    std::thread reader;
    std::mutex outputMutex;
    std::condition_variable outputEnded;
    bool outputClosed = false;

    ~State() {
        closeQuietly(pidfd);
        closeQuietly(outputFd);
        closeQuietly(wakeFd);
    }

    void signal(int number) const {
        // Called with the mutex held and the child not yet reaped. An unreaped child keeps its id,
        // so the fallback to kill() can't reach an unrelated process.
        if (pidfd >= 0 && SystemProcessTable::shared().signalHandle(pidfd, number) == 0) return;
        ::kill(pid, number);
    }

    // With the mutex held: reaps the child if it has ended; true when it has.
    bool reapIfEnded() {
        if (reaped) return true;
        int status = 0;
        const pid_t result = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so it counts as ended too. The
        // exit status is dropped.
        if (result == pid || (result < 0 && errno == ECHILD)) reaped = true;
        return reaped;
    }

    // With the mutex held: waits up to `limit` for the child to end, reaping it.
    bool waitForEnd(Seconds limit) {
        // The child is checked before the time, so a limit of 0 still reaps one that has already
        // ended. The time left is cut to whole milliseconds and the poll gets one more: with 12.7
        // ms left it waits 13, not 12, and so doesn't wake just short of the deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(limit);
        while (!reapIfEnded()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            if (pidfd >= 0) {
                pollfd ready{pidfd, POLLIN, 0};
                ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
            } else {
                std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
            }
        }
        return true;
    }

    // Runs on the reader thread and calls output without a lock. The destructor joins this thread,
    // so an output that blocks holds up destruction.
    void readOutput() {
        std::array<char, 65536> buffer;
        std::array<pollfd, 2> fds{pollfd{outputFd, POLLIN, 0}, pollfd{wakeFd, POLLIN, 0}};
        for (;;) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // Looked at before the data: once the destructor has signalled, output still in the
            // pipe is dropped.
            if (fds[1].revents != 0) break;
            if (fds[0].revents == 0) continue;
            const ssize_t count = ::read(outputFd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) continue;
            // 0 means that no process holds the pipe's write end any more, which can be later than
            // the child's own end.
            if (count <= 0) break;
            if (output) output(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        }
        {
            std::lock_guard lock(outputMutex);
            outputClosed = true;
        }
        outputEnded.notify_all();
    }
};

namespace {

// The child's side between fork and exec: only calls that are safe after a fork in a threaded
// program. Never returns.
[[noreturn]] void becomeChild(pid_t parent, const char* path, char* const* argv, int input, int output, int status) {
    // Killed with us, whichever way we end; and at once if we have already ended.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    // Nothing of our signal handling carries over: default dispositions, nothing blocked.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    // An exec resets caught signals by itself but keeps ignored ones ignored, and keeps the mask.
    // The calls for SIGKILL and SIGSTOP fail, which does no harm.
    for (int number = 1; number < NSIG; ++number) ::sigaction(number, &plain, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Done before fd 3 is taken, since one of these descriptors may itself be number 3. The copies
    // dup2 makes lack the close-on-exec flag, so they outlive the exec.
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(output, 2) < 0) ::_exit(127);
    // The status pipe goes to fd 3 (closed by a successful exec); everything above it is closed.
    if (status != 3 && ::dup3(status, 3, O_CLOEXEC) < 0) ::_exit(127);
    ::close_range(4, ~0U, 0);
    ::execv(path, argv);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(3, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                           Output output)
    : state_(std::make_shared<State>()) {
    state_->output = std::move(output);
    const std::string path = executable.string();
    // Built before the fork, as allocating memory isn't safe in the child of a threaded program.
    // argv points into these strings, so argvText must not change once argv is filled.
    std::vector<std::string> argvText;
    argvText.push_back(path);
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : argvText) argv.push_back(text.data());
    argv.push_back(nullptr);

    State& state = *state_;
    Launcher::shared().run([&] {
        int outputPipe[2] = {-1, -1};
        int statusPipe[2] = {-1, -1};
        if (::pipe2(outputPipe, O_CLOEXEC) != 0) throw systemError(errno, "pipe");
        if (::pipe2(statusPipe, O_CLOEXEC) != 0) {
            // Saved first, because the closes may overwrite errno.
            const int error = errno;
            ::close(outputPipe[0]);
            ::close(outputPipe[1]);
            throw systemError(error, "pipe");
        }
        int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const auto closeAll = [&] {
            for (int* fd : {&outputPipe[0], &outputPipe[1], &statusPipe[0], &statusPipe[1], &input}) closeQuietly(*fd);
        };
        if (input < 0) {
            const int error = errno;
            closeAll();
            throw systemError(error, "/dev/null");
        }
        // Taken before the fork: a parent that dies before the child's prctl call triggers no
        // signal and shows just as a different getppid().
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            const int error = errno;
            closeAll();
            throw systemError(error, "fork");
        }
        if (pid == 0) becomeChild(parent, path.c_str(), argv.data(), input, outputPipe[1], statusPipe[1]);

        // Our copies of the write ends have to go: with them open, neither the status read below
        // nor the output reader would ever see the end of its pipe.
        closeQuietly(outputPipe[1]);
        closeQuietly(statusPipe[1]);
        closeQuietly(input);
        // Closed by the exec; a number arriving instead is the exec's failure.
        int execError = 0;
        ssize_t count;
        do {
            count = ::read(statusPipe[0], &execError, sizeof execError);
        } while (count < 0 && errno == EINTR);
        closeQuietly(statusPipe[0]);
        if (count == sizeof execError) {
            // The failed child has to be reaped here, since its pid never reaches the state.
            int ignored = 0;
            ::waitpid(pid, &ignored, 0);
            closeQuietly(outputPipe[0]);
            throw systemError(execError, path.c_str());
        }
        state.pid = pid;
        // Any negative result becomes -1, the one value that means no handle.
        state.pidfd = std::max(SystemProcessTable::shared().openHandle(pid), -1);
        state.outputFd = outputPipe[0];
    });

    state.wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (state.wakeFd < 0) {
        const int error = errno;
        // A constructor that throws gets no destructor call, so the running child is stopped here;
        // the descriptors are closed with the state.
        stop(Seconds(0));
        throw systemError(error, "eventfd");
    }
    state.reader = std::thread([&state] { state.readOutput(); });
}

ChildProcess::~ChildProcess() {
    // The wake-up is needed even after the child has ended, because a program it started may keep
    // the pipe open and the reader waiting. To get the last output, call waitForOutput() before
    // destroying the object.
    stop(Seconds(1.5));
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(state_->wakeFd, &one, sizeof one);
    if (state_->reader.joinable()) state_->reader.join();
}

// Needs no lock: the pid is set before the constructor returns and doesn't change afterwards.
pid_t ChildProcess::pid() const { return state_->pid; }

// Shares its mutex with stop(), so a call made during a stop waits until that stop is over.
bool ChildProcess::running() {
    std::lock_guard lock(state_->mutex);
    return !state_->reapIfEnded();
}

void ChildProcess::stop(Seconds grace) {
    State& state = *state_;
    std::lock_guard lock(state.mutex);
    if (state.reapIfEnded()) return;
    state.signal(SIGTERM);
    if (state.waitForEnd(grace)) return;
    state.signal(SIGKILL);
    // SIGKILL can't be caught or ignored, so this normally returns quickly; the hour is an upper
    // bound.
    state.waitForEnd(Seconds(3600));
}

// Returns at once if the output has already ended. The flag is set after the last call of output,
// so seeing it means that everything read was handed over; the caller isn't told whether the limit
// ran out instead.
void ChildProcess::waitForOutput(Seconds limit) {
    std::unique_lock lock(state_->outputMutex);
    state_->outputEnded.wait_for(lock, std::chrono::duration_cast<std::chrono::nanoseconds>(limit),
                                 [&] { return state_->outputClosed; });
}

}  // namespace ondrika
