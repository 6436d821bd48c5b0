#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// A crash report as the crash reporter writes it: UTF-8 text of lines ending in "\n",
//
//   Kestrune crash report                  the magic line
//   format 1                               the format's version
//   signal 11 SIGSEGV                      the signal's number and name
//   marketing-version 1.0.0                the versions noted when the reporter was enabled
//   build-version 1                        (each may be empty after the space)
//   executable /path/to/kestrune           the running executable (may be empty)
//   thread crashed                         the crashed thread; its frames follow, innermost first
//   frame 5581e2a4f1c3                     an instruction pointer, lower-case hexadecimal
//   image 5581e2a00000 5581e2a62000 <id> /path
//                                          a loaded image: base and end address, the first 16
//                                          bytes of its GNU build-id as hexadecimal ("-" for none),
//                                          its path (the rest of the line)
//   end                                    the last line; a report without it is truncated
//
// The lines come in this order; frames only after a "thread" line, images after every thread.
struct CrashReport {
    struct Thread {
        bool crashed = false;
        std::vector<std::uint64_t> frames;
    };
    struct Image {
        std::uint64_t base = 0;
        std::uint64_t end = 0;  // one past the last address
        std::optional<std::string> uuid;
        std::string path;
    };

    int signalNumber = 0;
    std::string signalName;
    std::string marketingVersion;
    std::string buildVersion;
    std::string executablePath;
    std::vector<Thread> threads;
    std::vector<Image> images;

    // The image whose range holds `address`, or null.
    const Image* imageContaining(std::uint64_t address) const;

    // Reads a report strictly: any line out of place, a number that is not 1 to 16 hexadecimal
    // digits, an image whose end is not above its base, more than kMaximumFrames frames or
    // kMaximumImages images, a missing "end" line or anything after it gives none.
    static std::optional<CrashReport> parse(std::string_view bytes);
    // The report's text in the format above (what the signal handler writes, for tools and tests).
    std::string text() const;
    // A number as the report writes addresses: lower-case hexadecimal without prefix or padding.
    static std::string hex(std::uint64_t value);

    static constexpr const char* kMagic = "Kestrune crash report";
    static constexpr int kFormat = 1;
    static constexpr std::size_t kMaximumFrames = 256;
    static constexpr std::size_t kMaximumImages = 4096;
    static constexpr std::size_t kMaximumThreads = 64;
};

}  // namespace kestrune
