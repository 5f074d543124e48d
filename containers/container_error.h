#pragma once

#include <stdexcept>

namespace korvane::containers {

// libavformat refused the streams or a packet for a reason other than the
// file, or the container module could not be loaded: in their own words.
class ContainerError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace korvane::containers
