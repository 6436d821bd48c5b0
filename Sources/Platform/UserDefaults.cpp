/*
 * Serves settings from memory, backed by one property-list file per domain. A UserDefaults view
 * holds no values itself: it locks the storage's mutex, lets domainLocked() load the file on first
 * use, and looks there before the shared registration values. Writes change the domain in memory,
 * then persistLocked() rewrites its whole file. Functions ending in Locked expect the caller to
 * hold the mutex, which is not recursive, and views post change notices only after releasing it.
 */
#include "Platform/UserDefaults.hpp"
#include "Platform/Unicode.hpp"

#include "Platform/Files.hpp"
#include "Platform/Logger.hpp"
#include "Platform/NotificationCenter.hpp"
#include "Platform/NumberRange.hpp"
#include "Platform/Platform.hpp"
#include "Platform/PlistCodec.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace kestrune {
namespace {

constexpr std::uintmax_t kMaximumDomainFileSize = 64u * 1024u * 1024u;

// Accepts "yes" and "true" in either case, otherwise a leading decimal number other than zero:
// "12abc" reads as 12 and is true, while "0", "abc" and an empty text are false.
bool textIsTrue(const std::string& text) {
    const std::string lower = Unicode::asciiLowercased(text);
    if (lower == "yes" || lower == "true") return true;
    char* end = nullptr;
    long long number = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && number != 0;
}

const Logger& defaultsLog() {
    static const Logger logger("com.kestrune.app", "Defaults");
    return logger;
}

std::string describe(const std::error_code& error) { return error.message(); }

}  // namespace

UserDefaultsStorage::UserDefaultsStorage(std::filesystem::path preferencesFolder, NotificationCenter& center)
    : folder_(std::move(preferencesFolder)), center_(center) {}

UserDefaultsStorage::~UserDefaultsStorage() = default;

void UserDefaultsStorage::setApplicationDomain(const std::string& domain) {
    std::lock_guard lock(mutex_);
    applicationDomain_ = domain;
}

UserDefaults& UserDefaultsStorage::standard() { return suite(applicationDomain_); }

UserDefaults& UserDefaultsStorage::suite(const std::string& domain) {
    std::lock_guard lock(mutex_);
    // The map owns each view through a pointer, so a returned reference stays valid for the
    // storage's lifetime while other suites are added.
    auto& slot = instances_[domain];
    if (!slot) slot = std::make_unique<UserDefaults>(*this, domain);
    return *slot;
}

std::filesystem::path UserDefaultsStorage::fileFor(const std::string& domain) const {
    return folder_ / (domain + ".plist");
}

// Finds or creates the domain's entry and reads its file on the first call only. The reference
// stays valid when further domains are added, since std::map does not move its elements.
UserDefaultsStorage::Domain& UserDefaultsStorage::domainLocked(const std::string& name) {
    Domain& domain = domains_[name];
    if (domain.loaded) return domain;
    // Set before the read, so a failed load is not tried again and the flags recorded below hold
    // for the rest of the run.
    domain.loaded = true;
    const auto path = fileFor(name);
    std::error_code readError;
    auto bytes = Files::readRegularFile(path, kMaximumDomainFileSize, readError);
    if (!bytes) {
        // A file that does not exist yet is no failure: the domain starts empty and stays
        // writable, so the first change creates the file.
        if (readError == std::errc::no_such_file_or_directory) return domain;
        domain.unreadable = true;
        // Not known to be damaged: the file stays as it is, and this run works on the values in memory.
        domain.writable = false;
        defaultsLog().error("cannot read the settings file %{public}s (%{public}s); its settings start empty and the file "
                            "is not written in this run",
                            {path.string(), describe(readError)});
        return domain;
    }
    std::string refusal;
    auto parsed = PlistValue::parse(*bytes, refusal);
    if (parsed && parsed->isDictionary()) {
        domain.values = *parsed->dictionaryValue();
        return domain;
    }
    if (parsed) refusal = "its top level is not a dictionary";
    domain.unreadable = true;
    // Damaged: start empty, but keep the file aside before anything can overwrite it.
    const auto aside = Files::uniqueSibling(path, ".unreadable");
    std::error_code renameError;
    std::filesystem::rename(path, aside, renameError);
    if (renameError) {
        // The damaged file is still at its original path, so a later write would destroy the only
        // copy.
        domain.writable = false;
        defaultsLog().error("cannot set aside the unreadable settings file %{public}s (%{public}s: %{public}s); it is not "
                            "written in this run",
                            {path.string(), refusal, describe(renameError)});
        return domain;
    }
    domain.setAside = aside;
    defaultsLog().error("set aside the unreadable settings file %{public}s as %{public}s: %{public}s",
                        {path.string(), aside.string(), refusal});
    return domain;
}

// Writes the whole domain to its file. A refused or failed write is only logged: the caller is not
// told, and the values stay in memory, so they serve this run but may be gone at the next launch.
void UserDefaultsStorage::persistLocked(const std::string& name, Domain& domain) {
    const auto path = fileFor(name);
    // From here on an empty domain is one that was stored empty, not one that failed to load;
    // persistentDomain() tells the two apart by this flag.
    domain.unreadable = false;
    if (!domain.writable) {
        // exchange returns the old flag, so only the first skipped write of a domain is logged.
        if (!std::exchange(domain.skippedWriteLogged, true)) {
            defaultsLog().error("not writing the settings file %{public}s in this run: it could not be read", {path.string()});
        }
        return;
    }
    // What is written must read back as it is held: otherwise the next launch would set the whole
    // file aside.
    const PlistValue value(domain.values);
    std::string refusal;
    auto bytes = BinaryPlist::write(value, refusal);
    if (bytes) {
        auto reread = PlistValue::parse(*bytes, refusal);
        if (!reread || !(*reread == value)) {
            // Still empty when the bytes did parse but the result differs from the value held, so
            // that case needs its own reason.
            if (refusal.empty()) refusal = "it would not read back as written";
            bytes.reset();
        }
    }
    if (!bytes) {
        defaultsLog().error("not writing the settings file %{public}s: %{public}s", {path.string(), refusal});
        return;
    }
    std::error_code error;
    // When the folder cannot be made, the write is not attempted and error stays unset; the
    // message below relies on that to name the right cause.
    if (!Files::createDirectory(folder_) ||
        !Files::writeAtomically(path, *bytes, 0644, error)) {
        defaultsLog().error("cannot write the settings file %{public}s: %{public}s",
                            {path.string(), error ? describe(error) : std::string("its folder cannot be made")});
    }
}

std::optional<PlistValue::Dictionary> UserDefaultsStorage::persistentDomain(const std::string& name) {
    std::lock_guard lock(mutex_);
    Domain& domain = domainLocked(name);
    std::error_code error;
    // An empty domain counts as present only if its file exists and did not fail to load. One with
    // values is returned even when they could not be written.
    if (domain.values.empty() && (domain.unreadable || !std::filesystem::exists(fileFor(name), error))) {
        return std::nullopt;
    }
    return domain.values;
}

void UserDefaultsStorage::setPersistentDomain(const std::string& name, const PlistValue::Dictionary& values) {
    std::lock_guard lock(mutex_);
    Domain& domain = domainLocked(name);
    domain.values = values;
    persistLocked(name, domain);
}

void UserDefaultsStorage::removePersistentDomain(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Loading matters even though the values are dropped next: it finds out whether the file may
    // be touched, and moves a damaged one aside before the removal below could delete it.
    Domain& domain = domainLocked(name);
    domain.values.clear();
    if (!domain.writable) return;
    std::error_code error;
    std::filesystem::remove(fileFor(name), error);
}

std::optional<std::filesystem::path> UserDefaultsStorage::setAsideFile(const std::string& name) const {
    std::lock_guard lock(mutex_);
    // Looks without loading, so a domain that has not been used yet gives none even if its file is
    // damaged.
    auto found = domains_.find(name);
    if (found == domains_.end()) return std::nullopt;
    return found->second.setAside;
}

UserDefaults::UserDefaults(UserDefaultsStorage& storage, std::string domain)
    : storage_(storage), domain_(std::move(domain)) {}

UserDefaults& UserDefaults::standard() { return Platform::current().defaults.standard(); }

// Looks up the domain, then the registration values. The result is a copy, so the typed readers
// below can work on it after the lock is released.
std::optional<PlistValue> UserDefaults::object(const std::string& key) const {
    std::lock_guard lock(storage_.mutex_);
    auto& values = storage_.domainLocked(domain_).values;
    if (auto found = values.find(key); found != values.end()) return found->second;
    if (auto found = storage_.registration_.find(key); found != storage_.registration_.end()) return found->second;
    return std::nullopt;
}

bool UserDefaults::boolean(const std::string& key) const {
    auto value = object(key);
    if (!value) return false;
    if (auto b = value->boolValue()) return *b;
    if (auto n = value->numberValue()) return *n != 0;
    if (auto s = value->stringValue()) return textIsTrue(*s);
    return false;
}

std::int64_t UserDefaults::integer(const std::string& key) const {
    auto value = object(key);
    if (!value) return 0;
    if (auto i = value->integerValue()) return *i;
    if (auto r = value->realValue()) return truncatedInteger<std::int64_t>(*r).value_or(0);
    if (auto b = value->boolValue()) return *b ? 1 : 0;
    // Reads a leading number: "42px" gives 42 and a text without one gives 0. strtoll clamps a
    // number too large for 64 bits to the nearest limit.
    if (auto s = value->stringValue()) return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

double UserDefaults::real(const std::string& key) const {
    auto value = object(key);
    if (!value) return 0;
    if (auto n = value->numberValue()) return *n;
    if (auto b = value->boolValue()) return *b ? 1 : 0;
    if (auto s = value->stringValue()) return std::strtod(s->c_str(), nullptr);
    return 0;
}

std::optional<double> UserDefaults::number(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    return value->numberValue();
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto s = value->stringValue()) return *s;
    if (auto i = value->integerValue()) return std::to_string(*i);
    if (auto r = value->realValue()) {
        // to_string prints six decimals, and the trailing zeros are then cut: 2.5 goes from
        // "2.500000" to "2.5", and 3.0 from "3.000000" to "3." and then "3". A value such as
        // 0.0000001 is lost in the six decimals and becomes "0".
        std::string text = std::to_string(*r);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }
    return std::nullopt;
}

std::optional<PlistValue::Data> UserDefaults::data(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->isData()) return std::nullopt;
    return *value->dataValue();
}

std::optional<PlistValue::Array> UserDefaults::array(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->isArray()) return std::nullopt;
    return *value->arrayValue();
}

std::optional<PlistValue::Dictionary> UserDefaults::dictionary(const std::string& key) const {
    auto value = object(key);
    if (!value || !value->isDictionary()) return std::nullopt;
    return *value->dictionaryValue();
}

void UserDefaults::set(const std::string& key, const PlistValue& value) { setMany({{key, value}}); }

void UserDefaults::remove(const std::string& key) { setMany({}, {key}); }

void UserDefaults::setMany(const PlistValue::Dictionary& values, const std::vector<std::string>& removals) {
    {
        // The lock ends with this block, before postChange(): an observer that reads the defaults
        // during the post would otherwise lock the same mutex twice.
        std::lock_guard lock(storage_.mutex_);
        auto& domain = storage_.domainLocked(domain_);
        bool changed = false;
        // Removals go first, so a key named in both arguments ends up with its new value.
        for (const auto& key : removals) changed |= domain.values.erase(key) > 0;
        for (const auto& [key, value] : values) {
            auto found = domain.values.find(key);
            // Storing an equal value is no change. If nothing else differs either, the file is not
            // rewritten and no notice is posted.
            if (found != domain.values.end() && found->second == value) continue;
            domain.values[key] = value;
            changed = true;
        }
        if (!changed) return;
        storage_.persistLocked(domain_, domain);
    }
    postChange();
}

// These values live in memory only and are shared by all views of the storage. Registering a key
// again replaces its earlier value, and no notice is posted.
void UserDefaults::registerDefaults(const PlistValue::Dictionary& values) {
    std::lock_guard lock(storage_.mutex_);
    for (const auto& [key, value] : values) storage_.registration_[key] = value;
}

PlistValue::Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(storage_.mutex_);
    PlistValue::Dictionary merged = storage_.registration_;
    for (const auto& [key, value] : storage_.domainLocked(domain_).values) merged[key] = value;
    return merged;
}

// Posts even when there was nothing to remove, and with this view as the object even when the name
// is that of another domain.
void UserDefaults::removePersistentDomain(const std::string& name) {
    storage_.removePersistentDomain(name);
    postChange();
}

void UserDefaults::postChange() { storage_.center_.post(kUserDefaultsDidChangeNotification, this); }

}  // namespace kestrune
