// The main of every test program that has none of its own (see tests/CMakeLists.txt).
#include "RunAllTests.h"

int main (int argc, char** argv)
{
    return sennwick::test::runAllTests (argc, argv);
}
