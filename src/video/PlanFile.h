#pragma once

// plan.json: the strip part, the frame part, and the program's version.

#include <optional>
#include <string>
#include <string_view>

#include "video/Plan.h"

namespace veltrin::video {

std::string PlanText(const Plan& plan);

struct PlanRead {
    std::optional<Plan> plan;
    std::string error;  // set when plan is empty: one line, what is wrong
    bool otherVersion = false;
};
// Any bytes: a plan of this version, or the reason it is not one.
PlanRead ReadPlan(std::string_view bytes);

// The SHA-256 of the strip part's record, as text: the key that ties
// strips to their plan.
std::string StripPartHash(const StripPart& s);

// The key of the first value in which two strip parts differ, "" when
// they are the same.
std::string FirstDifference(const StripPart& a, const StripPart& b);

}  // namespace veltrin::video
