#pragma once

#include "Platform/PlistValue.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrune {

class NotificationCenter;
class UserDefaults;

inline constexpr const char* kUserDefaultsDidChangeNotification = "NSUserDefaultsDidChangeNotification";

// The persistent domains of one home folder, each a property-list file in
// <home>/Library/Preferences, loaded once and served from memory, written whole and
// atomically on every change, and the process-wide registration domain.
// A file whose bytes do not parse is set aside (renamed "….unreadable") and the domain starts
// empty; a file that cannot be read for another reason (permissions, a link, not a regular file)
// is left alone and not written in this run. Every write is checked to read back as held; what
// would not is not written. Each of these is logged.
class UserDefaultsStorage {
public:
    UserDefaultsStorage(std::filesystem::path preferencesFolder, NotificationCenter& center);
    ~UserDefaultsStorage();

    UserDefaults& standard();
    // The defaults of another domain (a suite); the same instance for the same name.
    UserDefaults& suite(const std::string& domain);
    const std::string& applicationDomain() const { return applicationDomain_; }
    void setApplicationDomain(const std::string& domain);

    // A domain's stored values; none when it has no file, or its file could not be read (and
    // nothing was stored since).
    std::optional<PlistValue::Dictionary> persistentDomain(const std::string& domain);
    void setPersistentDomain(const std::string& domain, const PlistValue::Dictionary& values);
    void removePersistentDomain(const std::string& domain);

    std::filesystem::path fileFor(const std::string& domain) const;
    // Where an unreadable domain file was set aside at load, if one was.
    std::optional<std::filesystem::path> setAsideFile(const std::string& domain) const;

private:
    friend class UserDefaults;
    struct Domain {
        bool loaded = false;
        bool unreadable = false;  // its file could not be read at load
        PlistValue::Dictionary values;
        std::optional<std::filesystem::path> setAside;
        // False when the file exists but could not be read (not for bytes that do not parse):
        // it is then never overwritten or removed in this run.
        bool writable = true;
        bool skippedWriteLogged = false;
    };
    Domain& domainLocked(const std::string& name);
    void persistLocked(const std::string& name, Domain& domain);

    std::filesystem::path folder_;
    NotificationCenter& center_;
    std::string applicationDomain_ = "com.kestrune.app";
    mutable std::mutex mutex_;
    std::map<std::string, Domain> domains_;
    PlistValue::Dictionary registration_;
    std::map<std::string, std::unique_ptr<UserDefaults>> instances_;
};

// One user-defaults view: its own persistent domain first, then the registration domain.
// Reads and writes are safe from any thread; a change posts
// "NSUserDefaultsDidChangeNotification" with this instance as the object.
class UserDefaults {
public:
    UserDefaults(UserDefaultsStorage& storage, std::string domain);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The standard defaults of the current platform.
    static UserDefaults& standard();

    const std::string& domain() const { return domain_; }

    std::optional<PlistValue> object(const std::string& key) const;
    bool contains(const std::string& key) const { return object(key).has_value(); }
    // Platform coercions: numbers count as true when not zero; "YES"/"true"/"1"-like texts as true.
    bool boolean(const std::string& key) const;
    // A real's integer part; 0 for one that is not a number or that no 64-bit integer holds.
    std::int64_t integer(const std::string& key) const;
    double real(const std::string& key) const;
    // A value stored as a number (an integer or a real), without coercion: none when the key is
    // absent or holds any other kind of value (a text, a Boolean, a date…).
    std::optional<double> number(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<PlistValue::Data> data(const std::string& key) const;
    std::optional<PlistValue::Array> array(const std::string& key) const;
    std::optional<PlistValue::Dictionary> dictionary(const std::string& key) const;

    void set(const std::string& key, const PlistValue& value);
    void remove(const std::string& key);
    // Applies several writes as one file write and one change notice.
    void setMany(const PlistValue::Dictionary& values, const std::vector<std::string>& removals = {});

    void registerDefaults(const PlistValue::Dictionary& values);
    // Every key this view can answer: the registration domain overlaid with the persistent one.
    PlistValue::Dictionary dictionaryRepresentation() const;

    std::optional<PlistValue::Dictionary> persistentDomain(const std::string& name) const {
        return storage_.persistentDomain(name);
    }
    void removePersistentDomain(const std::string& name);

private:
    void postChange();
    UserDefaultsStorage& storage_;
    std::string domain_;
};

}  // namespace kestrune
