// Names for parameterised cases from their `name` field: letters and digits kept, the rest '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace dravapp::testing {

struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name;
    for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
  }
};

}  // namespace dravapp::testing
