#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace kestrune {

// The plug-in installer's refusals (PluginInstaller::Failure).
enum class PluginInstallerFailure { invalidBundle, foreignDestination, downgrade, lightroomRunning, unsupportedLightroom };
// The correction module's refusals (UnifiedCorrectionModule::Failure).
enum class CorrectionModuleFailure { incomplete, unknownLegacy, backup };

// The one sentence a caller shows for each refusal.
std::string description(PluginInstallerFailure failure);
std::string description(CorrectionModuleFailure failure);

// A file-system operation that failed: what was done to which item, and the system's error.
struct FileSystemError {
    std::string operation;  // "read", "copied", "moved", "created", "removed", "walked"
    std::filesystem::path path;
    std::error_code code;

    std::string description() const;
    bool operator==(const FileSystemError&) const = default;
};

// A file that is not the JSON it should be (not JSON, a key missing, a value of the wrong type).
struct DecodingError {
    std::string detail;  // for the log; never shown

    std::string description() const;
    bool operator==(const DecodingError&) const = default;
};

// Whatever a step of installing the plug-in can fail with.
class InstallError {
public:
    using Value = std::variant<PluginInstallerFailure, CorrectionModuleFailure, FileSystemError, DecodingError>;

    InstallError(PluginInstallerFailure failure) : value_(failure) {}
    InstallError(CorrectionModuleFailure failure) : value_(failure) {}
    InstallError(FileSystemError error) : value_(std::move(error)) {}
    InstallError(DecodingError error) : value_(std::move(error)) {}

    const Value& value() const { return value_; }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&value_);
    }
    // The text a caller shows: the refusal's sentence or the platform's description of the error.
    std::string description() const;

    bool operator==(const InstallError&) const = default;

private:
    Value value_;
};

// A result or the error that prevented it.
template <class T>
class [[nodiscard]] Outcome {
public:
    Outcome(T value) : value_(std::in_place_index<0>, std::move(value)) {}
    template <class E>
        requires std::is_constructible_v<InstallError, E> && (!std::is_constructible_v<T, E>)
    Outcome(E&& error) : value_(std::in_place_index<1>, InstallError(std::forward<E>(error))) {}

    bool ok() const { return value_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(value_); }
    T& value() { return std::get<0>(value_); }
    const InstallError& error() const { return std::get<1>(value_); }

private:
    std::variant<T, InstallError> value_;
};

template <>
class [[nodiscard]] Outcome<void> {
public:
    Outcome() = default;
    template <class E>
        requires std::is_constructible_v<InstallError, E>
    Outcome(E&& error) : error_(InstallError(std::forward<E>(error))) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const InstallError& error() const { return *error_; }

private:
    std::optional<InstallError> error_;
};

}  // namespace kestrune
