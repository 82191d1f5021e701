#pragma once

#include <gtest/gtest.h>

#include <string>

#include "picture/LocationFile.h"

namespace veltrin::test {

// A location of the project's .kfr files, read as the program reads them.
inline Location KfrLocation(const std::string& name) {
    const picture::KfrResult k = picture::ReadKfrFile(std::string(VELTRIN_LOCATIONS_DIR) + "/" + name);
    if (!k.location) {
        ADD_FAILURE() << name << ": " << k.error;
        return Location{"0", "0", "1", 1, {}, {}};
    }
    return *k.location;
}

}  // namespace veltrin::test
