/*
 * Renders log messages with privacy rules and hands the records to a set of sinks. A logger
 * formats the message once, stamps it with the platform's clock and passes it to the router, which
 * calls each sink in turn. The file sink wraps a shared writer that may collect records and write
 * them in a batch. The router's lock guards only the sink list, while the writer's own lock covers
 * its queue and the write itself.
 */
#include "Platform/Logger.hpp"

#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <span>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {

const char* toString(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::defaultLevel: return "default";
    case LogLevel::error: return "error";
    case LogLevel::fault: return "fault";
    }
    return "default";
}

namespace {

// Turns one argument into text by its stored type first and the conversion letter second, so a
// mismatch between the two still prints something sensible. The text case is handled before the
// numeric ones, which leaves only double for the final std::get.
std::string renderValue(const LogArg& arg, char conversion, bool boolFormat, const std::string& precision) {
    if (boolFormat) {
        if (auto b = std::get_if<bool>(&arg.value)) return *b ? "true" : "false";
        if (auto i = std::get_if<std::int64_t>(&arg.value)) return *i ? "true" : "false";
    }
    if (auto s = std::get_if<std::string>(&arg.value)) return *s;
    if (auto b = std::get_if<bool>(&arg.value)) return *b ? "1" : "0";
    if (auto i = std::get_if<std::int64_t>(&arg.value)) {
        if (conversion == 'f' || conversion == 'g' || conversion == 'e') {
            char buffer[64];
            // The integer is cast because a floating conversion reads a double from the variable
            // arguments: 3 with "%.2f" gives "3.00".
            std::snprintf(buffer, sizeof buffer, ("%" + precision + conversion).c_str(), static_cast<double>(*i));
            return buffer;
        }
        if (conversion == 'x') {
            char buffer[32];
            // Negative values print as their 64-bit two's complement, so -1 gives sixteen f
            // digits.
            std::snprintf(buffer, sizeof buffer, "%" PRIx64, static_cast<std::uint64_t>(*i));
            return buffer;
        }
        return std::to_string(*i);
    }
    double d = std::get<double>(arg.value);
    char buffer[64];
    if (conversion == 'd' || conversion == 'i' || conversion == 'u') {
        // The cast drops the fraction toward zero: 2.9 prints as "2".
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(d));
    } else {
        // Letters other than g and e fall back to f, so 1.5 under "%s" prints "1.500000".
        char c = (conversion == 'g' || conversion == 'e') ? conversion : 'f';
        std::snprintf(buffer, sizeof buffer, ("%" + precision + c).c_str(), d);
    }
    return buffer;
}

}  // namespace

// Copies plain text through and replaces each directive with the next argument. "%{public}s took
// %.1f" with "scan" and 2.5 gives "scan took 2.5". Malformed directives at the end are copied out
// as they stand, and arguments left over are ignored.
std::string formatLogMessage(const std::string& format, std::span<const LogArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        // The text up to the next directive, in one piece.
        const std::size_t percent = format.find('%', i);
        if (percent == std::string::npos) {
            out.append(format, i, std::string::npos);
            break;
        }
        out.append(format, i, percent - i);
        i = percent;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        std::string_view flags;
        if (j < format.size() && format[j] == '{') {
            auto close = format.find('}', j);
            if (close == std::string::npos) {
                out.append(format, i, std::string::npos);
                break;
            }
            flags = std::string_view(format).substr(j + 1, close - j - 1);
            j = close + 1;
        }
        std::string precision;
        bool precisionArgument = false;  // "%.*f": the precision comes from the arguments
        // Collects width, sign and precision characters together, so "%5.2f" leaves "5.2". A star
        // is noted but not copied, as its number is filled in below.
        while (j < format.size() && (std::isdigit(static_cast<unsigned char>(format[j])) || format[j] == '.' ||
                                     format[j] == '-' || format[j] == '+' || format[j] == '*')) {
            if (format[j] == '*') {
                precisionArgument = true;
                ++j;
                continue;
            }
            precision.push_back(format[j++]);
        }
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h' || format[j] == 'z' || format[j] == 'q')) ++j;
        if (j >= format.size()) {
            out.append(format, i, std::string::npos);
            break;
        }
        char conversion = format[j];
        i = j + 1;
        if (precisionArgument) {
            // Only an integer argument is taken as the precision; anything else stays in place for
            // the conversion itself. The clamp bounds the digits asked for: 40 becomes 17, turning
            // "." into ".17".
            const auto* given = next < args.size() ? std::get_if<std::int64_t>(&args[next].value) : nullptr;
            if (given) {
                precision += std::to_string(std::clamp<std::int64_t>(*given, 0, 17));
                ++next;
            }
        }
        bool isPublic = flags.find("public") != std::string_view::npos;
        bool isPrivate = flags.find("private") != std::string_view::npos;
        bool boolFormat = flags.find("bool") != std::string_view::npos;
        if (next >= args.size()) {
            out += "<missing>";
            continue;
        }
        // The argument is consumed even when it ends up hidden, which keeps later directives lined
        // up with their own values.
        const LogArg& arg = args[next++];
        // As on the platform: dynamic strings are private unless marked, scalars public unless marked.
        bool isText = std::holds_alternative<std::string>(arg.value);
        // A private mark wins if both marks are present, and it hides scalars too.
        bool hidden = isPrivate || (isText && !isPublic);
        if (hidden) {
            out += "<private>";
        } else if (const auto* text = std::get_if<std::string>(&arg.value)) {
            out += *text;
        } else {
            out += renderValue(arg, conversion, boolFormat, precision);
        }
    }
    return out;
}

int LogRouter::addSink(Sink sink) {
    std::lock_guard lock(mutex_);
    int id = nextId_++;
    // Held by shared pointer so that a write already under way can keep calling a sink that is
    // removed meanwhile.
    sinks_.emplace_back(id, std::make_shared<Sink>(std::move(sink)));
    return id;
}

void LogRouter::removeSink(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(sinks_, [id](const auto& entry) { return entry.first == id; });
}

void LogRouter::write(const LogRecord& record) {
    std::vector<std::shared_ptr<Sink>> sinks;
    {
        std::lock_guard lock(mutex_);
        // Only the pointers are copied under the lock; the sinks run after it is released. A sink
        // may therefore log, add or remove sinks without deadlocking, but one removed by another
        // thread can still receive a record already on its way.
        for (auto& entry : sinks_) sinks.push_back(entry.second);
    }
    for (auto& sink : sinks) (*sink)(record);
}

std::string LogRouter::formatLine(const LogRecord& record) {
    std::time_t seconds = static_cast<std::time_t>(record.wallTime);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
    // The fraction left after whole seconds becomes milliseconds: 1.25 gives "1970-01-01
    // 00:00:01.250" in UTC. Times before 1970 would give a negative fraction, which is shown as
    // 000.
    int millis = static_cast<int>((record.wallTime - static_cast<double>(seconds)) * 1000);
    char line[64];
    std::snprintf(line, sizeof line, "%s.%03d", stamp, millis < 0 ? 0 : millis);
    return std::string(line) + " [" + record.subsystem + ":" + record.category + "] " + toString(record.level) +
           ": " + record.message;
}

LogRouter::Sink LogRouter::standardErrorSink() {
    return [](const LogRecord& record) {
        // The newline is joined on first so that the whole line goes out in one write call.
        std::string line = formatLine(record) + "\n";
        ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
        (void)ignored;
    };
}

namespace {

// Opens the log file for appending without following a link at the folder or at the file.
int openLogFile(const std::filesystem::path& path, std::string& problem) {
    const auto folder = path.parent_path();
    if (!Files::createDirectory(folder, 0700)) {
        problem = "its folder " + folder.string() + " cannot be made (or is not a folder of its own)";
        return -1;
    }
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Opening relative to the folder's descriptor ties the file to the folder just checked, even
    // if its path is replaced in between. O_NONBLOCK keeps the open from hanging on a FIFO with no
    // reader.
    int fd = folderFd < 0 ? -1
                          : ::openat(folderFd, path.filename().c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    // Saved before the close below, which may overwrite errno.
    const int error = errno;
    if (folderFd >= 0) ::close(folderFd);
    struct stat info {};
    // O_NOFOLLOW rejects links only, so devices and FIFOs that did open are turned away here.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        problem = "it is not a regular file";
        return -1;
    }
    if (fd < 0) problem = error == ELOOP ? "it is a symbolic link" : std::strerror(error);
    return fd;
}

// The log file's writer. With a deferral, lines wait in `pending_` until the deferred flush (or an
// urgent line) writes them all at once; without one, each line is written as it comes. The lock
// is held while writing, so lines reach the file in the order they were added.
class LogFileWriter : public std::enable_shared_from_this<LogFileWriter> {
public:
    LogFileWriter(int descriptor, LogRouter::Deferral later) : descriptor_(descriptor), later_(std::move(later)) {}
    // Runs when the last copy of the sink goes, writing what is still queued before the descriptor
    // is closed.
    ~LogFileWriter() {
        flush();
        ::close(descriptor_);
    }
    LogFileWriter(const LogFileWriter&) = delete;
    LogFileWriter& operator=(const LogFileWriter&) = delete;

    void add(const LogRecord& record) {
        {
            std::lock_guard guard(lock_);
            pending_.push_back(record);
            const bool urgent = record.level == LogLevel::error || record.level == LogLevel::fault;
            // An urgent record is queued first and then written with those before it, which keeps
            // the order.
            if (urgent || !later_) {
                writeLocked();
                return;
            }
            // One scheduled job serves all the records queued until it runs, so a burst asks for a
            // single flush.
            if (flushScheduled_) return;
            flushScheduled_ = true;
        }
        // Called after the lock is released, because a deferral that runs its job at once would
        // otherwise lock twice in flush. The weak pointer keeps a waiting job from holding the
        // file open; if the writer is gone, its destructor has already written the lines.
        later_([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->flush();
        });
    }

    void flush() {
        std::lock_guard guard(lock_);
        writeLocked();
    }

private:
    void writeLocked() {
        // Reset on every write, so the next record schedules a new job. If an error line empties
        // the queue early, the job already scheduled finds nothing and returns, or writes newer
        // lines a little sooner.
        flushScheduled_ = false;
        if (pending_.empty()) return;
        std::string lines;
        for (const auto& record : pending_) lines += LogRouter::formatLine(record) + "\n";
        pending_.clear();
        // The descriptor is in append mode, so the batch lands at the file's current end.
        ssize_t ignored = ::write(descriptor_, lines.data(), lines.size());
        (void)ignored;
    }

    const int descriptor_;
    const LogRouter::Deferral later_;
    std::mutex lock_;
    std::vector<LogRecord> pending_;
    bool flushScheduled_ = false;
};

}  // namespace

// The file is opened here, not at the first record. On failure the caller gets a sink that does
// nothing, so it can be added to a router without a check.
LogRouter::Sink LogRouter::fileSink(const std::filesystem::path& path, Deferral later) {
    std::string problem;
    const int descriptor = openLogFile(path, problem);
    if (descriptor < 0) {
        // Said once, so that a log that stays empty is explained.
        std::string notice = "kestrune: not logging to " + path.string() + ": " + problem + "\n";
        ssize_t ignored = ::write(STDERR_FILENO, notice.data(), notice.size());
        (void)ignored;
        return [](const LogRecord&) {};
    }
    // Copies of the returned function share this one writer, and weak_from_this needs it to be
    // owned by a shared pointer.
    auto file = std::make_shared<LogFileWriter>(descriptor, std::move(later));
    return [file](const LogRecord& record) { file->add(record); };
}

void Logger::log(LogLevel level, const std::string& format, std::initializer_list<LogArg> args) const {
    // Lines logged before a platform is installed are dropped, as both the clock and the router
    // belong to it.
    if (!Platform::isInstalled()) return;
    auto& platform = Platform::current();
    LogRecord record{platform.clock.now(), subsystem_, category_, level, formatLogMessage(format, std::span<const LogArg>(args.begin(), args.size()))};
    platform.log.write(record);
}

}  // namespace kestrune
