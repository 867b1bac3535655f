/*
 * Lets GoogleTest take its own flags out of argv, runs the tests and turns skips into an exit
 * code.
 */
#include "RunAllTests.h"

#include <gtest/gtest.h>

namespace sennwick::test
{
int runAllTests (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // RUN_ALL_TESTS must run after InitGoogleTest and only once.
    const int result = RUN_ALL_TESTS();
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return SENNWICK_SKIPPED_EXIT_CODE;
    return result;
}
} // namespace sennwick::test
