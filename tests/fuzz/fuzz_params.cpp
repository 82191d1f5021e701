// Any text as the parameters of a picture: a parse either fails with a
// reason or gives parameters that can be rendered and that write back to a
// text reading the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "picture/PictureParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto r = veltrin::picture::ParseText(text);
    if (!r.params) {
        if (r.error.empty()) std::abort();
        return 0;
    }
    if (!veltrin::picture::Validate(*r.params).empty()) std::abort();
    const auto again = veltrin::picture::ParseText(veltrin::picture::ToText(*r.params));
    if (!again.params || !(*again.params == *r.params)) std::abort();
    return 0;
}
