#include "Platform/PlistValue.hpp"

#include <plist/plist.h>

#include <cmath>
#include <limits>
#include <memory>

namespace kestrune {
namespace {

// Property lists count dates from 2001-01-01.
constexpr double kMacEpochOffset = 978307200.0;

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

plist_t toNode(const PlistValue& value) {
    if (auto b = value.boolValue()) return plist_new_bool(*b ? 1 : 0);
    if (auto i = value.integerValue()) return plist_new_uint(static_cast<std::uint64_t>(*i));
    if (auto r = value.realValue()) return plist_new_real(*r);
    if (auto s = value.stringValue()) return plist_new_string(s->c_str());
    if (auto d = value.dataValue())
        return plist_new_data(reinterpret_cast<const char*>(d->data()), d->size());
    if (auto date = value.dateValue()) {
        double since = date->unixSeconds - kMacEpochOffset;
        double whole = std::floor(since);
        return plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>((since - whole) * 1e6));
    }
    if (auto array = value.arrayValue()) {
        plist_t node = plist_new_array();
        for (const auto& item : *array) plist_array_append_item(node, toNode(item));
        return node;
    }
    plist_t node = plist_new_dict();
    for (const auto& [key, item] : *value.dictionaryValue()) plist_dict_set_item(node, key.c_str(), toNode(item));
    return node;
}

std::optional<PlistValue> fromNode(plist_t node, int depth) {
    if (!node || depth > 64) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        return PlistValue(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double r = 0;
        plist_get_real_val(node, &r);
        return PlistValue(r);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return PlistValue(std::string(text ? text : "", text ? length : 0));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        PlistValue::Data data(bytes, bytes + length);
        return PlistValue(std::move(data));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return PlistValue(PlistValue::Date{sec + usec / 1e6 + kMacEpochOffset});
    }
    case PLIST_ARRAY: {
        PlistValue::Array array;
        uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item) return std::nullopt;
            array.push_back(std::move(*item));
        }
        return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
        PlistValue::Dictionary dict;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        while (iter) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!key) break;
            std::string keyText(key);
            free(key);
            auto converted = fromNode(item, depth + 1);
            if (!converted) {
                free(iter);
                return std::nullopt;
            }
            dict.emplace(std::move(keyText), std::move(*converted));
        }
        free(iter);
        return PlistValue(std::move(dict));
    }
    default:
        return std::nullopt;
    }
}

}  // namespace

std::optional<double> PlistValue::numberValue() const {
    if (auto i = integerValue()) return static_cast<double>(*i);
    if (auto r = realValue()) return *r;
    return std::nullopt;
}

std::optional<PlistValue> PlistValue::parse(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t node = nullptr;
    if (bytes.size() >= 8 && bytes.compare(0, 6, "bplist") == 0) {
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &node);
    } else {
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &node);
    }
    PlistPtr owner(node);
    return fromNode(node, 0);
}

std::string PlistValue::toXml() const {
    PlistPtr node(toNode(*this));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.get(), &xml, &length);
    std::string out(xml ? xml : "", xml ? length : 0);
    if (xml) plist_to_xml_free(xml);
    return out;
}

std::string PlistValue::toBinary() const {
    PlistPtr node(toNode(*this));
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node.get(), &bin, &length);
    std::string out(bin ? bin : "", bin ? length : 0);
    if (bin) plist_to_bin_free(bin);
    return out;
}

}  // namespace kestrune
