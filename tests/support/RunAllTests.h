#pragma once

namespace sennwick::test
{
/** Runs every test of the program. GoogleTest's own result is 0 when a test skipped itself,
    which ctest would count as a pass; this returns the skipped exit code then, which ctest
    reports as skipped. A failure still gives 1, whatever else skipped. */
int runAllTests (int argc, char** argv);
} // namespace sennwick::test
