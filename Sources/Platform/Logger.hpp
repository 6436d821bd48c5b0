#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

enum class LogLevel { debug, info, defaultLevel, error, fault };
const char* toString(LogLevel level);

// One value for a log format string.
struct LogArg {
    std::variant<std::string, std::int64_t, double, bool> value;
    LogArg(const char* text) : value(std::string(text ? text : "(null)")) {}
    LogArg(std::string text) : value(std::move(text)) {}
    LogArg(bool flag) : value(flag) {}
    LogArg(int number) : value(static_cast<std::int64_t>(number)) {}
    LogArg(long number) : value(static_cast<std::int64_t>(number)) {}
    LogArg(long long number) : value(static_cast<std::int64_t>(number)) {}
    LogArg(unsigned number) : value(static_cast<std::int64_t>(number)) {}
    LogArg(unsigned long number) : value(static_cast<std::int64_t>(number)) {}
    LogArg(unsigned long long number) : value(static_cast<std::int64_t>(number)) {}
    LogArg(double number) : value(number) {}
};

// One rendered line.
struct LogRecord {
    double wallTime = 0;
    std::string subsystem;
    std::string category;
    LogLevel level = LogLevel::defaultLevel;
    std::string message;
};

// Renders an os_log-style format string: "%{public}s" and scalars are shown, "%{private}s"
// and unmarked strings are shown as "<private>", "%{bool}d" as true/false, "%%" as "%".
std::string formatLogMessage(const std::string& format, std::span<const LogArg> args);

// Where log lines go: standard error, a file, or a test's capture.
class LogRouter {
public:
    using Sink = std::function<void(const LogRecord&)>;
    // Answers an id for `removeSink`.
    int addSink(Sink sink);
    void removeSink(int id);
    void write(const LogRecord& record);

    static std::string formatLine(const LogRecord& record);
    static Sink standardErrorSink();
    // Runs a job later, from any thread (the main loop's next turn).
    using Deferral = std::function<void(std::function<void()>)>;
    // Appends to a file, creating its folder; the file is the application's own log. With
    // `later`, lines are written by a job it runs, all lines since the last one at once, so that a
    // caller (an event tap's callback) does not wait for the disk; an error or fault line is
    // written at once with every line before it, as a process that stops right after it needs.
    // Lines are written in order; the last copy of the sink writes what is left.
    static Sink fileSink(const std::filesystem::path& path, Deferral later = nullptr);

private:
    std::mutex mutex_;
    std::vector<std::pair<int, std::shared_ptr<Sink>>> sinks_;
    int nextId_ = 1;
};

class Logger {
public:
    Logger(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    void log(LogLevel level, const std::string& format, std::initializer_list<LogArg> args = {}) const;
    void debug(const std::string& format, std::initializer_list<LogArg> args = {}) const { log(LogLevel::debug, format, args); }
    void info(const std::string& format, std::initializer_list<LogArg> args = {}) const { log(LogLevel::info, format, args); }
    void notice(const std::string& format, std::initializer_list<LogArg> args = {}) const { log(LogLevel::defaultLevel, format, args); }
    void error(const std::string& format, std::initializer_list<LogArg> args = {}) const { log(LogLevel::error, format, args); }
    void fault(const std::string& format, std::initializer_list<LogArg> args = {}) const { log(LogLevel::fault, format, args); }

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace kestrune
