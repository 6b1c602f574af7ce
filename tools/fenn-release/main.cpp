#include "Arguments.h"
#include "ReleaseTool.h"
#include "ToolError.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc <= 1) {
        std::cerr << ReleaseTool::usage();
        return 2;
    }
    try {
        const Arguments arguments(argc, argv);
        return ReleaseTool(std::cout, std::cerr).run(arguments);
    } catch (const UsageError& error) {
        std::cerr << "fenn-release: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "fenn-release: " << error.what() << '\n';
        return 1;
    }
}
