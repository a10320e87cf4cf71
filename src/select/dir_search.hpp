#pragma once
#include <cstddef>
#include <string_view>

#include "chrome/free_space.hpp"
#include "core/shell.hpp"

namespace qz {

void searchDirectories(Shell& sh);
void addDirEntry(Shell& sh);
void finishTree(Shell& sh);
bool isNetworkSystemPath(Shell& sh, std::string_view path);
// Frees every record of the directory list and sets the count to 0.
void freeDirList(Shell& sh);

// Heap charge of one directory-list record: a 40-character and a 70-character string with
// their length bytes (41 + 71 = 112 bytes, already a multiple of the heap's 8-byte granule).
inline constexpr std::size_t kDirEntryHeapBytes = 112;
// A record is only taken while the largest free heap block is at least this big, so the
// rest of the shell keeps room for its windows and buffers.
inline constexpr std::size_t kDirEntryMinFreeBlock = 1005;
// Path text of the record that ends a list which could not hold every directory.
inline constexpr std::string_view kTooManyDirs = "Too many Dir ...";
// Deepest level the walk scans: the search root is level 1.
inline constexpr int kMaxWalkLevel = 20;

}  // namespace qz
