// Any bytes as a PNG file opened with Open Picture or --from.
#include <cstdint>
#include <cstdlib>

#include "picture/PngParams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto r = veltrin::picture::ReadPngParams({data, size});
    if (r.params ? !veltrin::picture::Validate(*r.params).empty() : r.error.empty()) std::abort();
    return 0;
}
