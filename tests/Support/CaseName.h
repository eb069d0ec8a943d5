#pragma once

#include <gtest/gtest.h>

#include <string>

namespace Velto::Testing {

/// A table case's own name as the name of its test.
template <typename Case> std::string caseName(const ::testing::TestParamInfo<Case> &info) { return info.param.name; }

} // namespace Velto::Testing
