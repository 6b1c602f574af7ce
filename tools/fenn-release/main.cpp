/*
 * Runs the release tool on the process's standard streams and returns its status as the exit code.
 */
#include "ReleaseTool.h"

#include <iostream>

int main(int argc, char** argv)
{
    return ReleaseTool::main(argc, argv, std::cout, std::cerr);
}
