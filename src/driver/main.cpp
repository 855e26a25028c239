#include <iostream>

#include "driver/run.hpp"

int main(int argc, char** argv) {
    std::cout << "  ------  plix   Ver 0.6  -----\n";
    return plix::run_file(argc > 1 ? argv[1] : nullptr, std::cout, std::cerr);
}
