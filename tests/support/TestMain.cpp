// The main of every test program (see tests/CMakeLists.txt). GoogleTest's own exits 0 when a
// test skips itself, which ctest counts as a pass; this one exits SENNWICK_SKIPPED_EXIT_CODE
// then, which ctest reports as skipped. A failure still exits 1, whatever else skipped.
#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (result == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return SENNWICK_SKIPPED_EXIT_CODE;
    return result;
}
