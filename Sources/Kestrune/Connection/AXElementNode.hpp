#pragma once

#include "Platform/AXElement.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class AXNode;
using AXNodePtr = std::shared_ptr<AXNode>;

// One node of an Accessibility tree as the Plug-in Manager driver reads it. Each property reads
// one attribute; a value that is missing, unreadable or of another type reads as the empty value.
class AXNode {
public:
    virtual ~AXNode() = default;
    virtual std::string role() const = 0;                              // "AXRole"
    virtual std::string title() const = 0;                             // "AXTitle"
    virtual std::string value() const = 0;                             // "AXValue"
    virtual std::string menuItemCmdChar() const = 0;                   // "AXMenuItemCmdChar"
    virtual std::optional<std::int64_t> menuItemCmdModifiers() const = 0;  // "AXMenuItemCmdModifiers"
    virtual bool isEnabled() const = 0;                                // "AXEnabled", false when unreadable
    virtual bool isSelected() const = 0;                               // "AXSelected", false when unreadable
    virtual std::vector<AXNodePtr> children() const = 0;               // "AXChildren", in order
    virtual AXNodePtr defaultButton() const = 0;                       // "AXDefaultButton", or null
    // Performs "AXPress"; true when the action succeeded.
    virtual bool press() = 0;
    // Sets "AXSelected" to true; the outcome is ignored.
    virtual void select() = 0;
    // Whether both nodes stand for the same element (by default: they are one node).
    virtual bool isSame(const AXNode& other) const { return this == &other; }
    // Equal for nodes that are the same; other nodes may share it.
    virtual std::size_t sameHash() const { return std::hash<const AXNode*>{}(this); }
};

// The node over one Accessibility element. Every read is a fresh message with the platform's
// default time-out; nothing is cached.
class AXElementNode final : public AXNode {
public:
    explicit AXElementNode(AXElementRef element) : element(std::move(element)) {}

    std::string role() const override;
    std::string title() const override;
    std::string value() const override;
    std::string menuItemCmdChar() const override;
    std::optional<std::int64_t> menuItemCmdModifiers() const override;
    bool isEnabled() const override;
    bool isSelected() const override;
    std::vector<AXNodePtr> children() const override;
    AXNodePtr defaultButton() const override;
    bool press() override;
    void select() override;
    bool isSame(const AXNode& other) const override;
    std::size_t sameHash() const override;

    AXElementRef element;

private:
    std::string text(const char* attribute) const;
    bool flag(const char* attribute) const;
};

}  // namespace kestrune
