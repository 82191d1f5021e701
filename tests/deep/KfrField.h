/*
 * Finds the first line of a location file that starts with the key and returns the rest, without
 * surrounding spaces or a trailing carriage return.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace veltrin::test {

// A field of one of the benchmark's location files, trimmed.
inline std::string KfrField(const std::string& name, const std::string& key) {
    std::ifstream in(std::string(VELTRIN_LOCATIONS_DIR) + "/" + name);
    std::string line;
    while (std::getline(in, line)) {
        // A bare prefix test: key "Re" would also match "Real: 1", so the key must include its
        // separator.
        if (line.rfind(key, 0) != 0) continue;
        std::string v = line.substr(key.size());
        while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        return v;
    }
    // An unopened file also ends here; the test fails but continues with "0".
    ADD_FAILURE() << "no " << key << " in " << name;
    return "0";
}

}  // namespace veltrin::test
