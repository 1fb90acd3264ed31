#pragma once

#include <gtest/gtest.h>

#include <string>

/** Names a case of a parameterised test after the `name` field of its parameter. */
template <typename Case>
std::string caseName (const testing::TestParamInfo<Case>& test)
{
    return test.param.name;
}
