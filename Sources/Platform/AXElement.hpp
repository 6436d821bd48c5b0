#pragma once

#include "Platform/Geometry.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

// The error codes of the Accessibility interface.
using AXError = std::int32_t;
inline constexpr AXError kAXErrorSuccess = 0;
inline constexpr AXError kAXErrorFailure = -25200;
inline constexpr AXError kAXErrorIllegalArgument = -25201;
inline constexpr AXError kAXErrorInvalidUIElement = -25202;
inline constexpr AXError kAXErrorCannotComplete = -25204;
inline constexpr AXError kAXErrorAttributeUnsupported = -25205;
inline constexpr AXError kAXErrorActionUnsupported = -25206;
inline constexpr AXError kAXErrorNotImplemented = -25208;
inline constexpr AXError kAXErrorAPIDisabled = -25211;
inline constexpr AXError kAXErrorNoValue = -25212;

// Attribute, role, subrole and action names as the Accessibility interface spells them.
namespace AXAttribute {
inline constexpr const char* role = "AXRole";
inline constexpr const char* subrole = "AXSubrole";
inline constexpr const char* parent = "AXParent";
inline constexpr const char* children = "AXChildren";
inline constexpr const char* childrenInNavigationOrder = "AXChildrenInNavigationOrder";
inline constexpr const char* title = "AXTitle";
inline constexpr const char* value = "AXValue";
inline constexpr const char* description = "AXDescription";
inline constexpr const char* help = "AXHelp";
inline constexpr const char* identifier = "AXIdentifier";
inline constexpr const char* enabled = "AXEnabled";
inline constexpr const char* selected = "AXSelected";
inline constexpr const char* modal = "AXModal";
inline constexpr const char* minimized = "AXMinimized";
inline constexpr const char* position = "AXPosition";
inline constexpr const char* size = "AXSize";
inline constexpr const char* window = "AXWindow";
inline constexpr const char* windows = "AXWindows";
inline constexpr const char* mainWindow = "AXMainWindow";
inline constexpr const char* focusedWindow = "AXFocusedWindow";
inline constexpr const char* focusedUIElement = "AXFocusedUIElement";
inline constexpr const char* menuBar = "AXMenuBar";
inline constexpr const char* menuItemCmdChar = "AXMenuItemCmdChar";
inline constexpr const char* menuItemCmdModifiers = "AXMenuItemCmdModifiers";
inline constexpr const char* menuItemCmdVirtualKey = "AXMenuItemCmdVirtualKey";
inline constexpr const char* menuItemMarkChar = "AXMenuItemMarkChar";
}  // namespace AXAttribute

// Parameterized attribute names.
namespace AXParameterizedAttribute {
inline constexpr const char* boundsForRange = "AXBoundsForRange";
}  // namespace AXParameterizedAttribute

// A range of text in UTF-16 units, the parameter of "AXBoundsForRange".
struct AXTextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
};

namespace AXRole {
inline constexpr const char* application = "AXApplication";
inline constexpr const char* systemWide = "AXSystemWide";
inline constexpr const char* window = "AXWindow";
inline constexpr const char* sheet = "AXSheet";
inline constexpr const char* group = "AXGroup";
inline constexpr const char* button = "AXButton";
inline constexpr const char* checkBox = "AXCheckBox";
inline constexpr const char* slider = "AXSlider";
inline constexpr const char* textField = "AXTextField";
inline constexpr const char* textArea = "AXTextArea";
inline constexpr const char* comboBox = "AXComboBox";
inline constexpr const char* staticText = "AXStaticText";
inline constexpr const char* menuBar = "AXMenuBar";
inline constexpr const char* menuBarItem = "AXMenuBarItem";
inline constexpr const char* menu = "AXMenu";
inline constexpr const char* menuItem = "AXMenuItem";
inline constexpr const char* scrollArea = "AXScrollArea";
inline constexpr const char* image = "AXImage";
inline constexpr const char* popUpButton = "AXPopUpButton";
}  // namespace AXRole

namespace AXSubrole {
inline constexpr const char* standardWindow = "AXStandardWindow";
inline constexpr const char* dialog = "AXDialog";
inline constexpr const char* systemDialog = "AXSystemDialog";
inline constexpr const char* floatingWindow = "AXFloatingWindow";
}  // namespace AXSubrole

namespace AXAction {
inline constexpr const char* press = "AXPress";
inline constexpr const char* cancel = "AXCancel";
inline constexpr const char* raise = "AXRaise";
}  // namespace AXAction

class AXElement;
// An element handle. Handles are compared with `axEqual`, never by address: two reads of the
// same element give two handles.
using AXElementRef = std::shared_ptr<AXElement>;

// One attribute value as the Accessibility interface delivers it.
class AXValue {
public:
    using Elements = std::vector<AXElementRef>;
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, AXElementRef, Elements,
                                 Point, Size, Rect>;

    AXValue() = default;
    AXValue(bool value) : storage_(value) {}
    AXValue(int value) : storage_(static_cast<std::int64_t>(value)) {}
    AXValue(std::int64_t value) : storage_(value) {}
    AXValue(double value) : storage_(value) {}
    AXValue(const char* value) : storage_(std::string(value)) {}
    AXValue(std::string value) : storage_(std::move(value)) {}
    AXValue(AXElementRef value) : storage_(std::move(value)) {}
    AXValue(Elements value) : storage_(std::move(value)) {}
    AXValue(Point value) : storage_(value) {}
    AXValue(Size value) : storage_(value) {}
    AXValue(Rect value) : storage_(value) {}

    bool isNone() const { return std::holds_alternative<std::monostate>(storage_); }
    // Booleans count as numbers too, as the platform's number type holds both.
    bool isNumber() const {
        return std::holds_alternative<bool>(storage_) || std::holds_alternative<std::int64_t>(storage_) ||
               std::holds_alternative<double>(storage_);
    }
    bool isBoolean() const { return std::holds_alternative<bool>(storage_); }
    bool isString() const { return std::holds_alternative<std::string>(storage_); }
    bool isElement() const { return std::holds_alternative<AXElementRef>(storage_) && element() != nullptr; }
    bool isElements() const { return std::holds_alternative<Elements>(storage_); }

    // The value as a number (a Boolean as 0 or 1), or none.
    std::optional<double> number() const;
    // A Boolean value, or none for every other kind.
    std::optional<bool> boolean() const;
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    AXElementRef element() const;
    const Elements* elements() const { return std::get_if<Elements>(&storage_); }
    std::optional<Point> point() const;
    std::optional<Size> size() const;
    std::optional<Rect> rect() const;

    const Storage& storage() const { return storage_; }

private:
    Storage storage_;
};

// An element of some application's Accessibility tree, the system-wide element or an
// application element. Every call is a message to the owning process and may block its
// caller up to the element's messaging time-out. Safe from any thread.
class AXElement {
public:
    virtual ~AXElement() = default;

    virtual AXError copyAttributeValue(const std::string& attribute, AXValue& value) const = 0;
    virtual AXError copyAttributeNames(std::vector<std::string>& names) const = 0;
    virtual AXError isAttributeSettable(const std::string& attribute, bool& settable) const = 0;
    virtual AXError setAttributeValue(const std::string& attribute, const AXValue& value) = 0;
    virtual AXError copyActionNames(std::vector<std::string>& names) const = 0;
    virtual AXError performAction(const std::string& action) = 0;
    // The deepest element at a global point: within this application for an application
    // element, within whatever lies topmost for the system-wide element.
    virtual AXError copyElementAtPosition(float x, float y, AXElementRef& element) const = 0;
    virtual AXError pid(int& pid) const = 0;
    // Seconds that one message may take before it fails with kAXErrorCannotComplete; 0 restores
    // the default. Set on the system-wide element it becomes the default of every element.
    virtual AXError setMessagingTimeout(float seconds) = 0;
    // Whether both handles denote the same element.
    virtual bool isEqual(const AXElement& other) const = 0;
    // The names of the element's parameterized attributes.
    virtual AXError copyParameterizedAttributeNames(std::vector<std::string>& names) const {
        names.clear();
        return kAXErrorSuccess;
    }
    // A parameterized attribute over a text range ("AXBoundsForRange": the text's bounds).
    virtual AXError copyParameterizedAttributeValue(const std::string&, const AXTextRange&, AXValue&) const {
        return kAXErrorAttributeUnsupported;
    }
    // Equal for handles of the same element (`isEqual`); different elements may share a hash.
    virtual std::size_t hash() const { return 0; }
};

inline bool axEqual(const AXElementRef& a, const AXElementRef& b) {
    if (!a || !b) return !a && !b;
    return a->isEqual(*b);
}

// One attribute read: the error code and, on success, the value.
struct AXRead {
    AXError error = kAXErrorFailure;
    AXValue value;
    bool ok() const { return error == kAXErrorSuccess; }
};

inline AXRead copyAttribute(const AXElement& element, const std::string& attribute) {
    AXRead read;
    read.error = element.copyAttributeValue(attribute, read.value);
    return read;
}

// Whether an element may be pressed: only an "AXEnabled" read as the Boolean false says no (no
// element, a failed read or a value of another kind count as enabled).
inline bool axElementEnabled(const AXElementRef& element) {
    if (!element) return true;
    AXRead read = copyAttribute(*element, AXAttribute::enabled);
    if (!read.ok()) return true;
    auto value = read.value.boolean();
    return !value || *value;
}

// Where elements come from: an application's element by process identifier and the
// system-wide element.
class AccessibilityElements {
public:
    virtual ~AccessibilityElements() = default;
    virtual AXElementRef createApplication(int pid) = 0;
    virtual AXElementRef createSystemWide() = 0;
};

}  // namespace kestrune
