#pragma once

namespace norvex {

// The shop's hardware and outside services, each behind a small interface of its own.
// Screens reach them through the context; tests put simulated ones here.
struct Devices {};

} // namespace norvex
