// Any bytes as a dive's plan.json: a read either fails with a reason or
// gives a plan whose strip part has one limit per strip, each within the
// target's, and whose frame part has one radius per frame; written again,
// it reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "video/PlanFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const veltrin::video::PlanRead r = veltrin::video::ReadPlan(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!r.plan) {
        if (r.error.empty()) std::abort();
        return 0;
    }
    const veltrin::video::StripPart& s = r.plan->strip;
    if (s.limits.size() != static_cast<std::size_t>(s.strips)) std::abort();
    for (const auto l : s.limits)
        if (l < 1 || l > s.limit) std::abort();
    if (r.plan->frame.frameRadii.size() != static_cast<std::size_t>(r.plan->frame.frames)) std::abort();
    const veltrin::video::PlanRead again = veltrin::video::ReadPlan(veltrin::video::PlanText(*r.plan));
    if (!again.plan || !(again.plan->strip == s) || !(again.plan->frame == r.plan->frame)) std::abort();
    return 0;
}
