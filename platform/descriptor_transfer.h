#pragma once

#include <cstddef>

namespace korvane {

// read() until count bytes have arrived or the file has ended: the bytes read.
// A failed call ends it with its errno in error (0 otherwise); an interrupted
// call is made again.
std::size_t ReadFully(int fd, unsigned char* destination, std::size_t count, int& error) noexcept;

// write() until every byte is stored: 0, or the errno of the failed call (a
// call that stores nothing counts as ENOSPC). An interrupted call is made
// again; a short write goes on with the rest.
int WriteFully(int fd, const unsigned char* source, std::size_t count) noexcept;

} // namespace korvane
