#pragma once
#include <cctype>
#include <string>

// A table case's description as a test name: letters and digits, the rest '_'.
template <class ParamInfo>
std::string caseName(const ParamInfo& info) {
    std::string name = info.param.what;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}
