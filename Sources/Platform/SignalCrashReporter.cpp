// The signal-driven crash reporter. Everything that runs at crash time (the signal handler, the
// terminate handler and what they call) uses only async-signal-safe calls and memory prepared by
// `enable`: no allocation, no locks of our own, no stdio.
#include "Platform/CrashReport.hpp"
#include "Platform/CrashReporter.hpp"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <type_traits>

namespace kestrune {
namespace {

// The names below and HandlerState::previous use the same indexes as this table, so a signal added
// here needs its name at the same place.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr const char* kSignalNames[] = {"SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT", "SIGTRAP"};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

constexpr std::size_t kMapsBufferSize = 1024 * 1024;
constexpr std::size_t kMaximumRanges = 16384;
constexpr std::size_t kMaximumFrames = 128;
constexpr std::size_t kMaximumImages = CrashReport::kMaximumImages;
constexpr std::size_t kAlternateStackSize = 256 * 1024;
constexpr std::size_t kBuildIdBytes = 16;  // the first 16 bytes stand for the image's UUID
constexpr std::size_t kLineSize = PATH_MAX + 256;
constexpr std::size_t kMaximumProgramHeaders = 1024;
constexpr std::size_t kNotesBufferSize = 64 * 1024;

static_assert(kMaximumFrames <= CrashReport::kMaximumFrames);

// One line of /proc/self/maps.
struct Range {
    std::uintptr_t start;
    std::uintptr_t end;
    std::uintptr_t fileOffset;
    // Valid only until readMaps fills the buffer again.
    const char* path;  // into the maps buffer, not terminated
    std::size_t pathLength;
    bool readable;
};

// Everything the handlers read or write, laid out in advance because they cannot allocate. The
// paths, versions and report buffer are filled by install; the ranges, program headers and notes
// are scratch space for the one report.
struct HandlerState {
    char pendingPath[PATH_MAX + 64];
    char writingPath[PATH_MAX + 64];
    char executable[PATH_MAX];
    char marketingVersion[256];
    char buildVersion[256];
    char* report;
    std::size_t reportCapacity;
    char* maps;
    Range* ranges;
    std::size_t rangeCount;
    std::uintptr_t pageSize;
    Elf64_Phdr programHeaders[kMaximumProgramHeaders];
    unsigned char notes[kNotesBufferSize];
    struct sigaction previous[kSignalCount];
    std::terminate_handler previousTerminate;
};

HandlerState* state = nullptr;  // made once by `enable`, kept for the life of the process
std::atomic<bool> enabled{false};
std::atomic<int> handling{0};  // 0: no crash yet; 1: a report is being written; 2: it is written

// A line under construction in a fixed buffer; what does not fit marks it overflowed.
class Line {
public:
    void add(const char* text, std::size_t length) {
        // Comparing with the room left, instead of adding to the length, cannot wrap. A piece that
        // does not fit is dropped whole, and Report::add then refuses the line.
        if (length > sizeof buffer_ - length_) {
            overflowed_ = true;
            return;
        }
        std::memcpy(buffer_ + length_, text, length);
        length_ += length;
    }
    void add(const char* text) { add(text, std::strlen(text)); }
    void addHex(std::uint64_t value) {
        char digits[16];
        std::size_t count = 0;
        // Digits come out lowest first and are reversed below: 0x1a3 is collected as 3, a, 1.
        // Testing at the end makes zero print as "0".
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        char text[16];
        for (std::size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
        add(text, count);
    }
    // Works like addHex; a 32-bit value has at most 10 digits, so 12 places suffice.
    void addDecimal(unsigned value) {
        char digits[12];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        char text[12];
        for (std::size_t i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
        add(text, count);
    }
    const char* data() const { return buffer_; }
    std::size_t size() const { return length_; }
    bool overflowed() const { return overflowed_; }

private:
    char buffer_[kLineSize];
    std::size_t length_ = 0;
    bool overflowed_ = false;
};

// The report being built; whole lines only, and room for "end\n" is always kept.
class Report {
public:
    // The four bytes held back are those finish writes without a check of its own. The capacity
    // must be at least 4, because the subtraction is unsigned.
    Report(char* data, std::size_t capacity) : data_(data), capacity_(capacity - 4) {}
    bool add(const Line& line) {
        // A refused line leaves the report unchanged, so what was added before it can still be
        // finished.
        if (line.overflowed() || line.size() > capacity_ - length_) return false;
        std::memcpy(data_ + length_, line.data(), line.size());
        length_ += line.size();
        return true;
    }
    void finish() {
        std::memcpy(data_ + length_, "end\n", 4);
        length_ += 4;
    }
    const char* data() const { return data_; }
    std::size_t size() const { return length_; }

private:
    char* data_;
    std::size_t capacity_;
    std::size_t length_ = 0;
};

// Reads lower-case hexadecimal, as the maps file prints it, and leaves the cursor on the first
// other character: "7f00-" gives 0x7f00 and stops at the dash. No digits, or more than the 16 that
// fit 64 bits, is a failure.
bool scanHex(const char*& cursor, const char* end, std::uintptr_t& value) {
    value = 0;
    const char* start = cursor;
    while (cursor < end) {
        char c = *cursor;
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else break;
        value = (value << 4) | digit;
        ++cursor;
    }
    return cursor > start && cursor - start <= 16;
}

// Ends just after the next `c`, or at `end` if there is none, so calls can follow one another
// without checks between them.
void skipPast(const char*& cursor, const char* end, char c) {
    while (cursor < end && *cursor != c) ++cursor;
    if (cursor < end) ++cursor;
}

// Reads /proc/self/maps into the prepared buffer and its lines into `ranges`.
void readMaps() {
    state->rangeCount = 0;
    int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::size_t filled = 0;
    // The kernel hands this file out in pieces, so one read is not enough. Reading stops at the
    // end of the file, on an error or when the buffer is full, and the lines read so far are still
    // used.
    while (filled < kMapsBufferSize) {
        ssize_t got = ::read(fd, state->maps + filled, kMapsBufferSize - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);

    const char* cursor = state->maps;
    const char* end = state->maps + filled;
    while (cursor < end && state->rangeCount < kMaximumRanges) {
        const char* lineEnd = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor)));
        if (!lineEnd) break;  // a line cut off by the buffer's end
        Range range{};
        const char* p = cursor;
        // A line has the form "start-end perms offset device inode path". The last test makes sure
        // that the four permission characters and the space after them are there, since the steps
        // below read them without checking again.
        bool ok = scanHex(p, lineEnd, range.start) && p < lineEnd && *p++ == '-' && scanHex(p, lineEnd, range.end) &&
                  p < lineEnd && *p++ == ' ' && lineEnd - p >= 5;
        if (ok) {
            range.readable = p[0] == 'r';
            p += 4;
            ok = *p++ == ' ' && scanHex(p, lineEnd, range.fileOffset);
        }
        if (ok) {
            // scanHex stopped on the space behind the offset, so this first call only steps over
            // it.
            skipPast(p, lineEnd, ' ');  // offset's end
            skipPast(p, lineEnd, ' ');  // device
            skipPast(p, lineEnd, ' ');  // inode
            while (p < lineEnd && *p == ' ') ++p;
            range.path = p;
            // Zero for a mapping without a name, which addImages passes over.
            range.pathLength = static_cast<std::size_t>(lineEnd - p);
            if (range.end > range.start) state->ranges[state->rangeCount++] = range;
        }
        cursor = lineEnd + 1;
    }
}

// Copies memory of this process without touching it directly: a page that is mapped but cannot be
// read (a file mapping past the file's end, say) makes the copy fail instead of faulting again.
bool copyMemory(void* destination, std::uintptr_t address, std::size_t length) {
    if (length == 0) return true;
    // A length that would carry the end past the top of the address space wraps and is refused.
    if (address + length < address) return false;
    struct iovec local {destination, length};
    struct iovec remote {reinterpret_cast<void*>(address), length};
    // The call may copy fewer bytes than asked; such a partial copy counts as a failure.
    return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(length);
}

// The first bytes of the GNU build-id in the notes of the ELF image loaded at `base`.
std::size_t readBuildId(std::uintptr_t base, unsigned char* out) {
    Elf64_Ehdr header;
    if (!copyMemory(&header, base, sizeof header)) return 0;
    // The header comes from memory that merely looks like an image, so its numbers are bounded
    // before use: the entry size must match the structure, and the table must fit the prepared
    // buffer.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > kMaximumProgramHeaders ||
        header.e_phoff > 0x10000000) {
        return 0;
    }
    const Elf64_Phdr* table = state->programHeaders;
    if (!copyMemory(state->programHeaders, base + header.e_phoff, header.e_phnum * sizeof(Elf64_Phdr))) return 0;

    // The image's load bias: its first loaded segment begins at `base`.
    std::uintptr_t bias = 0;
    bool haveBias = false;
    for (std::size_t i = 0; i < header.e_phnum && !haveBias; ++i) {
        if (table[i].p_type != PT_LOAD) continue;
        // Segments are mapped from a page boundary, so the address is rounded down first. An image
        // linked at 0x400000 and loaded there has bias 0; one linked at 0 has its load address as
        // bias. The mask needs a page size that is a power of two.
        bias = base - (table[i].p_vaddr & ~(state->pageSize - 1));
        haveBias = true;
    }
    if (!haveBias) return 0;

    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        if (table[i].p_type != PT_NOTE || table[i].p_filesz > kNotesBufferSize) continue;
        std::size_t size = table[i].p_filesz;
        // A segment that cannot be read is passed over, since a later one may still hold the id.
        if (!copyMemory(state->notes, bias + table[i].p_vaddr, size)) continue;
        const unsigned char* notes = state->notes;
        std::size_t offset = 0;
        // The offset never exceeds the size, because the check inside the loop ends the walk
        // before a note that would run past it. The subtraction therefore does not wrap.
        while (size - offset >= sizeof(Elf64_Nhdr)) {
            Elf64_Nhdr note;
            std::memcpy(&note, notes + offset, sizeof note);
            // Name and descriptor are each padded to four bytes: a 5-byte name takes 8. The padded
            // sizes are needed to find the descriptor and the next note.
            std::size_t nameSize = (static_cast<std::size_t>(note.n_namesz) + 3) & ~std::size_t(3);
            std::size_t descSize = (static_cast<std::size_t>(note.n_descsz) + 3) & ~std::size_t(3);
            std::size_t body = offset + sizeof note;
            // Subtracting step by step keeps large sizes in a damaged note from overflowing a sum.
            if (nameSize > size - body || descSize > size - body - nameSize) break;
            const unsigned char* name = notes + body;
            // The name's size of 4 includes its terminating zero, and so does the comparison.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                // A 20-byte id is cut to 16, while an 8-byte one is kept whole. The caller prints
                // only as many bytes as are returned.
                std::size_t count = note.n_descsz < kBuildIdBytes ? note.n_descsz : kBuildIdBytes;
                std::memcpy(out, name + nameSize, count);
                return count;
            }
            offset = body + nameSize + descSize;
        }
    }
    return 0;
}

// The paths are unterminated slices of the maps buffer, so lengths are compared first and the
// bytes only when they agree.
bool samePath(const Range& a, const Range& b) {
    return a.pathLength == b.pathLength && std::memcmp(a.path, b.path, a.pathLength) == 0;
}

// Joins neighbouring ranges of one file into one image line. An image begins at a range with an
// absolute path and file offset 0, and takes in the following ranges of the same path at other
// offsets. Ranges at offsets 0, 0x1000 and 0x5000 thus give one line, from the start of the first
// to the end of the last. Names such as [heap] do not begin with a slash and are left out.
void addImages(Report& report) {
    std::size_t images = 0;
    for (std::size_t i = 0; i < state->rangeCount && images < kMaximumImages; ++i) {
        const Range& first = state->ranges[i];
        if (first.fileOffset != 0 || first.pathLength == 0 || first.path[0] != '/') continue;
        std::uintptr_t end = first.end;
        std::size_t j = i + 1;
        for (; j < state->rangeCount && samePath(state->ranges[j], first) && state->ranges[j].fileOffset != 0; ++j) {
            end = state->ranges[j].end;
        }
        unsigned char buildId[kBuildIdBytes];
        std::size_t idLength = first.readable ? readBuildId(first.start, buildId) : 0;
        Line line;
        line.add("image ");
        line.addHex(first.start);
        line.add(" ");
        line.addHex(end);
        line.add(" ");
        // A dash holds the id's place, so that the path remains the fifth item of the line.
        if (idLength == 0) {
            line.add("-");
        } else {
            for (std::size_t k = 0; k < idLength; ++k) {
                char pair[2] = {"0123456789abcdef"[buildId[k] >> 4], "0123456789abcdef"[buildId[k] & 0xF]};
                line.add(pair, 2);
            }
        }
        line.add(" ");
        line.add(first.path, first.pathLength);
        line.add("\n");
        if (!report.add(line)) break;  // the report is full: the images so far are kept
        ++images;
        // The loop's own increment then continues at j, the first range not taken in.
        i = j - 1;
    }
}

// Walks the stack from the crash outwards, one line per frame. With a signal's context it starts
// at the interrupted code; without one, as from onTerminate, it starts here, so the first frames
// are the reporter's own.
void addFrames(Report& report, ucontext_t* signalContext) {
    unw_cursor_t cursor;
    unw_context_t context;
    int started;
    if (signalContext) {
        // The flag tells libunwind that the first address is the interrupted instruction itself
        // and not a return address. The cast relies on unw_context_t having the layout of
        // ucontext_t.
        started = unw_init_local2(&cursor, reinterpret_cast<unw_context_t*>(signalContext), UNW_INIT_SIGNAL_FRAME);
    } else {
        unw_getcontext(&context);
        started = unw_init_local(&cursor, &context);
    }
    if (started < 0) return;
    for (std::size_t count = 0; count < kMaximumFrames; ++count) {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) < 0 || ip == 0) break;
        Line line;
        line.add("frame ");
        line.addHex(ip);
        line.add("\n");
        // A step of 0 means that the outermost frame was reached, a negative one that unwinding
        // failed; the frames added so far stay in either case.
        if (!report.add(line) || unw_step(&cursor) <= 0) break;
    }
}

// Builds the whole report in memory, then writes it under a working name and renames it. A reader
// of the pending path therefore never finds a half-written report.
void writeReport(int signal, ucontext_t* context) {
    Report report(state->report, state->reportCapacity);
    Line header;
    header.add(CrashReport::kMagic);
    header.add("\nformat 1\nsignal ");
    header.addDecimal(static_cast<unsigned>(signal));
    // Adds the name to the number, as in "signal 11 SIGSEGV"; a signal outside the table keeps its
    // number alone.
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] != signal) continue;
        header.add(" ");
        header.add(kSignalNames[i]);
    }
    header.add("\nmarketing-version ");
    header.add(state->marketingVersion);
    header.add("\nbuild-version ");
    header.add(state->buildVersion);
    header.add("\n");
    Line executable;
    executable.add("executable ");
    executable.add(state->executable);
    executable.add("\n");
    Line thread;
    thread.add("thread crashed\n");
    // A report without these lines is not worth keeping, so nothing is written if one does not
    // fit.
    if (!report.add(header) || !report.add(executable) || !report.add(thread)) return;
    // The frames go in before the images, so that a long list of images cannot take their room.
    addFrames(report, context);
    readMaps();
    addImages(report);
    report.finish();

    // O_TRUNC clears what an interrupted attempt left behind, O_NOFOLLOW refuses a symbolic link
    // at this path, and the mode lets only the owner read the report.
    int fd = ::open(state->writingPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const char* cursor = report.data();
    std::size_t left = report.size();
    bool ok = true;
    while (left > 0) {
        ssize_t written = ::write(fd, cursor, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        // A write may take only a part; the loop goes on with the rest.
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    // The close stands first in the condition so that it also runs after a failed write. Its own
    // failure counts too, since some file systems report write errors only then.
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        ::rename(state->writingPath, state->pendingPath);
    } else {
        ::unlink(state->writingPath);
    }
}

// Writes the report once per process; a second crash meanwhile waits for the first (up to 2 s).
void captureOnce(int signal, ucontext_t* context) {
    // Only the first caller moves the state from 0 to 1, and nothing sets it back to 0. When an
    // uncaught exception has been reported by onTerminate, the SIGABRT that follows finds 2 here
    // and passes straight through.
    int expected = 0;
    if (handling.compare_exchange_strong(expected, 1)) {
        // The interrupted code may go on to a former handler, which should not see an errno
        // changed by the report.
        int savedErrno = errno;
        writeReport(signal, context);
        errno = savedErrno;
        handling.store(2);
        return;
    }
    // 200 pauses of 10 ms make the 2 s. The limit matters when the writing thread itself crashes
    // with another signal: it would otherwise wait for itself forever.
    for (int i = 0; i < 200 && handling.load() == 1; ++i) {
        struct timespec pause {0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

int indexOf(int signal) {
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == signal) return i;
    }
    return -1;
}

// Installed for each signal of the table. It has to return, because the former handler gets its
// turn only after that.
void onSignal(int signal, siginfo_t* info, void* context) {
    captureOnce(signal, static_cast<ucontext_t*>(context));
    // The handler that was there before takes over: it is put back and the signal delivered to it,
    // by the faulting instruction running again or, for a signal that was sent, by sending it again.
    int index = indexOf(signal);
    struct sigaction previous = state->previous[index >= 0 ? index : 0];
    // A signal that used to be ignored gets the default action instead, so that the process does
    // not run on after its crash was reported.
    if (index < 0 || previous.sa_handler == SIG_IGN) {
        std::memset(&previous, 0, sizeof previous);
        previous.sa_handler = SIG_DFL;
    }
    ::sigaction(signal, &previous, nullptr);
    // A positive si_code marks a signal raised by the kernel for a fault, which comes back when
    // the instruction runs again. SIGABRT and SIGTRAP are sent again regardless, as returning from
    // them need not repeat them. The signal is blocked while its handler runs, so the new one is
    // delivered on return, after the former action is back in place.
    if (!info || info->si_code <= 0 || signal == SIGABRT || signal == SIGTRAP) ::raise(signal);
}

// Covers uncaught exceptions while the throwing thread has not yet reached abort. There is no
// signal context here, so SIGABRT is named as the signal the process is about to end with.
void onTerminate() {
    captureOnce(SIGABRT, nullptr);
    if (state->previousTerminate) state->previousTerminate();
    // Reached if there was no former handler or if it returned; a terminate handler must not
    // return.
    std::abort();
}

// Cuts the text to leave room for the terminator and turns control characters into '?', so that a
// value cannot break the line-based report: "1.2", a newline and "3" become "1.2?3". The capacity
// must be at least 1.
void copyText(char* destination, std::size_t capacity, const std::string& text) {
    std::size_t length = 0;
    for (char c : text) {
        if (length + 1 >= capacity) break;
        destination[length++] = (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
    destination[length] = '\0';
}

// Zeroed pages of their own for `size` bytes (at least one).
void* zeroedPages(std::size_t size, const char* what) {
    // mmap refuses a length of zero, hence the minimum of one byte.
    void* pages = ::mmap(nullptr, std::max<std::size_t>(size, 1), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::system_error(errno, std::generic_category(), what);
    return pages;
}

// Signal actions belong to the process, so what the handlers need lies in the globals above and
// not in the object. The handlers do not touch the object, and it may go while they stay
// installed.
class SignalCrashReporter final : public CrashReporter {
public:
    using CrashReporter::CrashReporter;

    void enable() override {
        // The exchange lets one caller through even when several arrive at once. The flag stays
        // set after success, so a second enable fails with EBUSY, from another object too.
        if (enabled.exchange(true)) {
            throw std::system_error(EBUSY, std::generic_category(), "a crash reporter is already enabled");
        }
        try {
            install();
        } catch (...) {
            // Cleared so that enable can be tried again; install then reuses the state it already
            // made.
            enabled.store(false);
            throw;
        }
    }

private:
    // Fills everything the handlers read before it installs the first of them, because a signal
    // may arrive directly after that. Later steps must keep this order.
    void install() {
        const auto& config = configuration();
        std::string pending = (config.folder / kPendingReportName).string();
        std::string writing = (config.folder / kWritingReportName).string();
        // Checked here because copyText would silently shorten a path that is too long. A length
        // equal to the buffer's is refused as well, as it leaves no room for the terminator.
        if (pending.size() >= sizeof(HandlerState::pendingPath) || writing.size() >= sizeof(HandlerState::writingPath)) {
            throw std::system_error(ENAMETOOLONG, std::generic_category(), "crash report folder");
        }
        if (!state) {
            // The record and its buffers in pages of their own, which come zeroed: only what is
            // written (the paths and versions now, the rest by a crash) becomes resident. The
            // buffers are mapped too, not allocated: a heap block known only through these pages
            // would look lost to a leak checker, which does not read mapped pages.
            static_assert(std::is_trivially_default_constructible_v<HandlerState>);
            static_assert(std::is_trivially_default_constructible_v<Range>);
            state = new (zeroedPages(sizeof(HandlerState), "crash handler state")) HandlerState;
            state->maps = static_cast<char*>(zeroedPages(kMapsBufferSize, "crash handler maps buffer"));
            state->ranges = new (zeroedPages(sizeof(Range) * kMaximumRanges, "crash handler ranges")) Range[kMaximumRanges];
        }
        // Present only when an earlier attempt failed. It must be unmapped with the capacity it
        // was mapped with, so before that is replaced below.
        if (state->report) ::munmap(state->report, std::max<std::size_t>(state->reportCapacity, 1));
        state->report = static_cast<char*>(zeroedPages(config.maximumReportSize, "crash report buffer"));
        state->reportCapacity = config.maximumReportSize;
        copyText(state->pendingPath, sizeof state->pendingPath, pending);
        copyText(state->writingPath, sizeof state->writingPath, writing);
        copyText(state->marketingVersion, sizeof state->marketingVersion, config.marketingVersion);
        copyText(state->buildVersion, sizeof state->buildVersion, config.buildVersion);
        char executable[PATH_MAX];
        // readlink does not terminate its result, so the returned length is used; a failure gives
        // an empty path.
        ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
        std::string path = length > 0 ? std::string(executable, static_cast<std::size_t>(length)) : std::string();
        // copyText would turn the newline into '?' and so name another file; the path is left
        // empty instead.
        if (path.find('\n') != std::string::npos) path.clear();
        copyText(state->executable, sizeof state->executable, path);
        long page = ::sysconf(_SC_PAGESIZE);
        state->pageSize = page > 0 ? static_cast<std::uintptr_t>(page) : 4096;

        // libunwind prepares itself on first use; that must not happen inside a handler.
        unw_set_caching_policy(unw_local_addr_space, UNW_CACHE_NONE);
        {
            unw_context_t context;
            unw_cursor_t cursor;
            unw_getcontext(&context);
            // The cursor is thrown away; only the first use of libunwind counts here.
            if (unw_init_local(&cursor, &context) == 0) unw_step(&cursor);
        }

        // After a stack overflow the handler has no room on the normal stack, so it needs one of
        // its own. An alternate stack of at least 256 KiB is kept. The setting belongs to a single
        // thread, here the one calling enable.
        stack_t current{};
        if (::sigaltstack(nullptr, &current) == 0 &&
            ((current.ss_flags & SS_DISABLE) != 0 || current.ss_size < kAlternateStackSize)) {
            void* memory = ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "alternate signal stack");
            stack_t stack{};
            stack.ss_sp = memory;
            stack.ss_size = kAlternateStackSize;
            if (::sigaltstack(&stack, nullptr) != 0) {
                // Saved first, because munmap may change errno.
                int error = errno;
                ::munmap(memory, kAlternateStackSize);
                throw std::system_error(error, std::generic_category(), "alternate signal stack");
            }
        }

        struct sigaction action {};
        action.sa_sigaction = onSignal;
        // SA_SIGINFO passes the context that addFrames unwinds from, and SA_ONSTACK moves the
        // handler to the alternate stack.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // Other signals are not held back during the handler, so a crash inside it arrives as a
        // nested call and ends up in the wait of captureOnce.
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < kSignalCount; ++i) {
            if (::sigaction(kSignals[i], &action, &state->previous[i]) != 0) {
                int error = errno;
                // Puts back the handlers replaced so far, so that a failed enable leaves none
                // installed: a failure at index 2 restores 0 and 1.
                for (int j = 0; j < i; ++j) ::sigaction(kSignals[j], &state->previous[j], nullptr);
                throw std::system_error(error, std::generic_category(), "signal handler");
            }
        }
        // Comes last, after the steps that can throw, so there is no need to undo it on failure.
        if (config.uncaughtExceptionHandler) state->previousTerminate = std::set_terminate(onTerminate);
    }
};

}  // namespace

// Answers null for a configuration that `supports` turns down, so the caller must check. Nothing
// is installed until enable is called on the result.
std::unique_ptr<CrashReporter> SignalCrashReporting::make(CrashReporterConfiguration configuration) {
    if (!supports(configuration)) return nullptr;
    return std::make_unique<SignalCrashReporter>(std::move(configuration));
}

}  // namespace kestrune

#undef UNW_LOCAL_ONLY
