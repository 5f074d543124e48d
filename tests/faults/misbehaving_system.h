#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane::test {

// While an object lives, the system misbehaves on one file, as real systems
// may: write() stores at most maxWrite bytes per call (a short write, legal for
// a pipe, a full quota or a signal), close() closes the file but reports
// closeError (as NFS does with an error deferred to the close), and read()
// fails with EIO where it would reach byte readFailsAt (a bad sector).
//
// The fault tests' executable interposes its own read(), write() and close() for this;
// every other file goes to the system untouched. One object at a time.
class MisbehavingSystem {
public:
  struct Plan {
    std::size_t maxWrite = 0;      // 0: writes store everything
    int closeError = 0;            // 0: closes succeed
    std::uint64_t readFailsAt = 0; // 0: reads succeed
  };

  MisbehavingSystem(const std::string& path, Plan plan);
  ~MisbehavingSystem();
  MisbehavingSystem(const MisbehavingSystem&) = delete;
  MisbehavingSystem& operator=(const MisbehavingSystem&) = delete;

  int shortWrites() const; // writes on the file that stored fewer bytes than asked
  int closes() const;      // closes of the file
  int failedReads() const; // reads of the file made to fail
};

} // namespace korvane::test
