/*
 * Turns logged events into child processes and follows them until they end, without blocking the
 * caller except in finish. An event either starts a child at once, joins a bounded queue or is
 * only counted as dropped. Reaping drives the rest: it removes ended children, reports on slow or
 * failed ones, and fills the freed places from the queue. event, service and finish all go through
 * it, so the running list, the queue and the dropped count change together on the caller's thread.
 */
#include "watch/notify_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace watch {

namespace {

using clock_type = std::chrono::steady_clock;

// How often, at most, the running commands are looked at.
constexpr std::chrono::milliseconds reap_interval{10};

// The host's environment less what gwpc sets, then the event's.
std::vector<std::string> environment_for(const logged_event& e) {
    std::vector<std::string> env;
    for (char** v = environ; v && *v; ++v) {
        std::string_view entry(*v);
        // An inherited entry of either name is left out, so the command finds one value for each
        // and not an older one first.
        if (entry.starts_with("GRIDWARD_TIME=") || entry.starts_with("GRIDWARD_EVENT=")) continue;
        env.emplace_back(entry);
    }
    env.push_back("GRIDWARD_TIME=" + e.time);
    env.push_back("GRIDWARD_EVENT=" + e.text);
    return env;
}

// The pointers lead into the strings themselves, so the vector passed in must outlive the result
// and stay unchanged while it is used. The null at the end is what the exec family requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

// Runs of blanks yield no empty words: "mail  -s x" gives "mail", "-s" and "x". A blank or empty
// command gives an empty list, which check refuses and event ignores.
std::vector<std::string> command_words(const std::string& command) {
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = command.find_first_not_of(" \t", at)) != std::string::npos) {
        size_t end = command.find_first_of(" \t", at);
        if (end == std::string::npos) end = command.size();
        words.push_back(command.substr(at, end - at));
        at = end;
    }
    return words;
}

namespace {

// A directory can pass the X_OK test too, so the file must also be a regular one. stat follows
// symbolic links, so a link to a program counts.
bool executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool notify_command::check(std::string& error) const {
    if (words_.empty()) return error = "--notify needs a command", false;
    if (name_.find('/') != std::string::npos) {
        if (executable_file(name_)) return true;
        return error = "--notify " + name_ + ": not an executable file", false;
    }
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    // The bound is <= so that an empty last entry is still seen: with "/bin:" the second turn
    // starts at 5, the string's size, and yields "". An empty entry means the current directory,
    // as is the custom for PATH.
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(at, end - at);
        if (executable_file((dir.empty() ? "." : dir) + "/" + name_)) return true;
        at = end + 1;
    }
    return error = "--notify " + name_ + ": no such command on PATH", false;
}

notify_command::notify_command(std::string command, std::function<void(const std::string&)> tell,
                               notify_limits limits)
    : words_(command_words(command)), tell_(std::move(tell)), limits_(limits) {
    name_ = words_.empty() ? std::string() : words_[0];
}

std::string notify_command::shown(const std::string& event_text) const {
    return "--notify " + name_ + " for \"" + event_text + "\"";
}

// Reaping first frees places and starts older events. The new one starts directly only when none
// wait, which keeps the order of the log. With the default limits and no child ending, events 1 to
// 4 start, 5 to 68 wait and the 69th is dropped.
void notify_command::event(const logged_event& e) {
    if (words_.empty()) return;
    reap();
    if (running_.size() < limits_.running_max && waiting_.empty()) {
        start(e);
        return;
    }
    if (waiting_.size() < limits_.waiting_max) {
        waiting_.push_back(e);
        return;
    }
    // Only the first drop is announced; the later ones are counted, and reap gives the total once
    // the queue has emptied.
    if (dropped_++ == 0)
        tell_("--notify " + name_ + ": " + std::to_string(running_.size()) + " still run and " +
              std::to_string(waiting_.size()) + " events wait; \"" + e.text + "\" and those after it are not told");
}

// Callers make sure that there is at least one word, since argv[0] is used below. args and env
// stay alive until the spawn call returns.
void notify_command::start(const logged_event& e) {
    std::vector<std::string> args = words_;
    std::vector<std::string> env = environment_for(e);
    std::vector<char*> argv = pointers(args), envp = pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in the order they were added: output is joined to standard error before the
    // descriptors from 3 up are closed.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    // The PC's descriptors (its drive, lines, sockets, terminal) are not the command's;
    // gwpc opens its own close-on-exec too, for a C library without this call.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A blocked signal mask and ignored signals survive an exec. Without this reset the command
    // could start deaf to, say, SIGTERM or SIGPIPE because its parent was.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGXFSZ}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // The error comes back as the return value, not in errno. On failure no child is recorded, so
    // the event is reported and not tried again.
    int err = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        tell_("cannot run " + shown(e.text) + ": " + std::strerror(err));
        return;
    }
    running_.push_back(child{pid, e.text, clock_type::now()});
}

void notify_command::reap() {
    auto now = clock_type::now();
    // The index moves on only past a child that still runs; after an erase the next one has slid
    // into the same place.
    for (size_t i = 0; i < running_.size();) {
        child& c = running_[i];
        int status = 0;
        // WNOHANG makes this return at once: 0 while the child runs, its pid once it has ended, -1
        // on an error. In the last case the status means nothing, so the entry goes without a
        // report.
        pid_t done = ::waitpid(c.pid, &status, WNOHANG);
        if (done == 0) {
            if (!c.reported && now - c.started >= limits_.report_after) {
                c.reported = true;
                auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - c.started).count();
                tell_(shown(c.event) + " (pid " + std::to_string(c.pid) + ") has run " + std::to_string(seconds) +
                      " s; the PC does not wait for it");
            }
            ++i;
            continue;
        }
        if (done == c.pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
                tell_(shown(c.event) + " ended with status " + std::to_string(WEXITSTATUS(status)));
            else if (WIFSIGNALED(status))
                tell_(shown(c.event) + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                      strsignal(WTERMSIG(status)) + ")");
            else if (c.reported)
                tell_(shown(c.event) + " (pid " + std::to_string(c.pid) + ") has ended");
        }
        // Ended, or no longer ours to wait for (reaped elsewhere).
        running_.erase(running_.begin() + long(i));
    }
    // A start that fails takes no place in running_, so the loop goes on to the next event. Each
    // turn removes one from the queue, so it ends.
    while (!waiting_.empty() && running_.size() < limits_.running_max) {
        logged_event e = std::move(waiting_.front());
        waiting_.pop_front();
        start(e);
    }
    // Setting the count back to 0 lets the next overflow be announced anew.
    if (waiting_.empty() && dropped_) {
        tell_("--notify " + name_ + ": " + std::to_string(dropped_) + " events were not told");
        dropped_ = 0;
    }
}

void notify_command::service() {
    if (running_.empty() && waiting_.empty()) return;
    auto now = clock_type::now();
    // Interrupt points can come far more often than children end, so the system calls are held to
    // one round per interval of host time.
    if (now - last_reap_ < reap_interval) return;
    last_reap_ = now;
    reap();
}

// Even a grace of 0 reaps once. Queued events may still be started during the wait, as places come
// free.
void notify_command::finish(std::chrono::milliseconds grace) {
    auto until = clock_type::now() + grace;
    reap();
    while ((!running_.empty() || !waiting_.empty()) && clock_type::now() < until) {
        std::this_thread::sleep_for(reap_interval);
        reap();
    }
    // These children are not killed and stay in running_, so running_pids still names them
    // afterwards. Queued events are discarded and counted together with the dropped ones.
    for (const child& c : running_)
        tell_(shown(c.event) + " (pid " + std::to_string(c.pid) + ") still runs; gwpc leaves it running");
    if (!waiting_.empty() || dropped_)
        tell_("--notify " + name_ + ": " + std::to_string(waiting_.size() + dropped_) + " events were not told");
    waiting_.clear();
    dropped_ = 0;
}

std::vector<pid_t> notify_command::running_pids() const {
    std::vector<pid_t> pids;
    for (const child& c : running_) pids.push_back(c.pid);
    return pids;
}

}  // namespace watch
