#include "Platform/BoundedVisits.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kestrune {
namespace {

// Handles to numbered nodes: two handles to one number are the same node, and odd and even numbers
// share a hash each, so that different nodes meet in one bucket.
using Handle = std::shared_ptr<int>;
struct ByNumber {
    static std::size_t hash(const Handle& handle) { return static_cast<std::size_t>(*handle % 2); }
    static bool same(const Handle& a, const Handle& b) { return *a == *b; }
};

TEST(BoundedVisitsTest, EntersEachNodeOnceAndNoMoreThanTheLimit) {
    BoundedVisits<Handle, ByNumber> visits(3);
    struct Step {
        Handle handle;
        bool entered;
        bool exhausted;
    };
    const Step steps[] = {
        {nullptr, false, false},
        {std::make_shared<int>(1), true, false},
        {std::make_shared<int>(1), false, false},  // another handle to node 1
        {std::make_shared<int>(3), true, false},   // node 1's hash, another node
        {std::make_shared<int>(2), true, false},
        {std::make_shared<int>(3), false, false},  // entered before: not the limit's doing
        {std::make_shared<int>(4), false, true},   // one past the limit
        {std::make_shared<int>(2), false, true},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const auto& step = steps[i];
        EXPECT_EQ(visits.enter(step.handle), step.entered) << "step " << i;
        EXPECT_EQ(visits.exhausted(), step.exhausted) << "step " << i;
    }
    EXPECT_EQ(visits.entered(), 3u);
}

}  // namespace
}  // namespace kestrune
