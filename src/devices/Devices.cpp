#include "Devices.h"

#include "camera/Camera.h"
#include "reader/CardReader.h"

namespace norvex {

Devices::Devices() : reader(std::make_unique<SimulatedCardReader>()) {}

Devices::~Devices() = default;

} // namespace norvex
