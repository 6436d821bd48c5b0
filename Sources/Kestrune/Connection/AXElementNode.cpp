/*
 * Presents an accessibility element as an AXNode and reads its attributes anew at each call. The
 * string and boolean accessors go through text and flag, where a missing element, a failed read or
 * a value of another type gives an empty string or false, so a failure looks like an empty value.
 * children and defaultButton wrap what they find in new nodes, so nodes have to be compared with
 * isSame and not by pointer.
 */
#include "Kestrune/Connection/AXElementNode.hpp"

#include "Platform/NumberRange.hpp"

namespace kestrune {

namespace {
constexpr const char* kDefaultButton = "AXDefaultButton";
}  // namespace

std::string AXElementNode::text(const char* attribute) const {
    if (!element) return {};
    auto read = copyAttribute(*element, attribute);
    if (!read.ok() || !read.value.string()) return {};
    return *read.value.string();
}

bool AXElementNode::flag(const char* attribute) const {
    if (!element) return false;
    auto read = copyAttribute(*element, attribute);
    if (!read.ok()) return false;
    return read.value.boolean().value_or(false);
}

std::string AXElementNode::role() const { return text(AXAttribute::role); }
std::string AXElementNode::title() const { return text(AXAttribute::title); }
std::string AXElementNode::value() const { return text(AXAttribute::value); }
std::string AXElementNode::menuItemCmdChar() const { return text(AXAttribute::menuItemCmdChar); }

std::optional<std::int64_t> AXElementNode::menuItemCmdModifiers() const {
    if (!element) return std::nullopt;
    auto read = copyAttribute(*element, AXAttribute::menuItemCmdModifiers);
    // A boolean is not taken for a number. A stored integer is returned as it is; other numbers
    // are converted, and one that does not convert gives nothing.
    if (!read.ok() || read.value.isBoolean()) return std::nullopt;
    if (const auto* integer = std::get_if<std::int64_t>(&read.value.storage())) return *integer;
    auto number = read.value.number();
    return number ? truncatedInteger<std::int64_t>(*number) : std::nullopt;
}

bool AXElementNode::isSame(const AXNode& other) const {
    const auto* node = dynamic_cast<const AXElementNode*>(&other);
    // A node of another class is never the same, whatever it shows.
    return node && axEqual(element, node->element);
}

// Hashes the element, not the wrapper, because nodes that isSame calls equal must have equal
// hashes.
std::size_t AXElementNode::sameHash() const { return element ? element->hash() : 0; }

bool AXElementNode::isEnabled() const { return flag(AXAttribute::enabled); }
bool AXElementNode::isSelected() const { return flag(AXAttribute::selected); }

std::vector<AXNodePtr> AXElementNode::children() const {
    std::vector<AXNodePtr> nodes;
    if (!element) return nodes;
    auto read = copyAttribute(*element, AXAttribute::children);
    if (!read.ok() || !read.value.elements()) return nodes;
    for (const auto& child : *read.value.elements()) {
        // Null children are dropped, so a position in the result can differ from that in the
        // attribute.
        if (child) nodes.push_back(std::make_shared<AXElementNode>(child));
    }
    return nodes;
}

AXNodePtr AXElementNode::defaultButton() const {
    if (!element) return nullptr;
    auto read = copyAttribute(*element, kDefaultButton);
    if (!read.ok() || !read.value.isElement()) return nullptr;
    return std::make_shared<AXElementNode>(read.value.element());
}

bool AXElementNode::press() { return element && element->performAction(AXAction::press) == kAXErrorSuccess; }

void AXElementNode::select() {
    // The outcome is discarded; isSelected reads the state afterwards.
    if (element) (void)element->setAttributeValue(AXAttribute::selected, AXValue(true));
}

}  // namespace kestrune
