// Writes the six car colours and the three sports-car colours from the two base sprites.
// Usage: make_vehicle_variants [folder]   (default: assets/vehicles under the source tree)
#include <cstdio>
#include <string>

#include "kit/vehicle_variants.hpp"

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : std::string(ZELMOR_SOURCE_DIR) + "/assets/vehicles";
    int written = zelmor::VehicleVariants::write_all(folder);
    std::printf("varianti scritte: %d\n", written);
    return written == 9 ? 0 : 1;
}
