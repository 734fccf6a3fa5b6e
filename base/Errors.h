#pragma once
// The few errors that must reach the user. They pass up through the installation uncaught and
// are shown once by the application's default error report; everything else is a boolean result.
#include <stdexcept>

struct VltError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
