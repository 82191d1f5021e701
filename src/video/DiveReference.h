#pragma once

// The one reference of a dive: the deep engine's reference at the target,
// computed once at the precision the deepest strip needs, and its file in
// the work folder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deep/Reference.h"
#include "video/Plan.h"

namespace veltrin::video {

// What the plan asks of its reference.
deep::ReferenceSpec ReferenceSpecOf(const StripPart& plan);

// Nothing when cancelled. progress(fraction) every few milliseconds.
std::shared_ptr<const deep::Reference> ComputeReference(const StripPart& plan, const std::atomic<bool>& cancel,
                                                        const std::function<void(double)>& progress = {});

// The strips' limits L_j (see docs/zoom-videos.md): non-decreasing with j,
// the target's limit for the strips the last frame shows and with the
// fixed rule.
std::vector<std::int32_t> StripLimits(const StripPart& plan, const deep::Reference& ref);

// What a reference depends on: the strip part without its limits.
std::string ReferenceKey(const StripPart& plan);

// The file: a header naming its key, the reference, and the SHA-256 of
// everything before it.
std::vector<std::uint8_t> EncodeReference(const deep::Reference& ref, const std::string& key);
// Nothing, with the reason in error, unless the bytes are a whole reference
// of this key for this plan.
std::shared_ptr<const deep::Reference> DecodeReference(const std::uint8_t* data, std::size_t size,
                                                       const StripPart& plan, const std::string& key,
                                                       std::string& error);

}  // namespace veltrin::video
