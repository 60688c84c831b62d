#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Reader of the FlexBuffers map that custom operators carry as options:
// numbers and vectors of numbers by key. Bounds-checked; a damaged buffer
// gives no map.
struct FxFlexValue {
    double number = 0;
    std::vector<double> vector;
    bool isVector = false;
};

std::optional<std::map<std::string, FxFlexValue>> fxReadFlexMap(const std::vector<uint8_t> &bytes);
