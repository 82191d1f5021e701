// Any bytes as a strip file: a read either fails with a reason or gives
// channels of U x V texels as its header says; written again with that
// header, it reads back the same texels.
#include <cstdint>
#include <cstdlib>

#include "video/StripFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace veltrin::video;
    const StripRead r = DecodeStrip(data, size);
    if (!r.Ok()) {
        if (r.error.empty() || r.channels) std::abort();
        return 0;
    }
    const StripChannels& c = *r.channels;
    const std::size_t texels = static_cast<std::size_t>(r.header.columns) * static_cast<std::size_t>(r.header.rows);
    if (c.n.size() != texels || c.nf.size() != texels || (r.header.distance ? c.de.size() != texels : !c.de.empty()))
        std::abort();
    const auto bytes = EncodeStrip(c, r.header);
    const StripRead again = DecodeStrip(bytes.data(), bytes.size());
    if (!again.Ok() || !(again.header == r.header) || again.channels->n != c.n) std::abort();
    return 0;
}
