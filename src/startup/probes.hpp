/*
 * Declares the start-up probes and the sector reads. readSector chooses the controller path or the
 * BIOS path, and the reads report through the shell's shared sector buffer and lastDiskOpOk rather
 * than through return values.
 */
#pragma once
// Environment probes of start-up and the sector-reading layer.

#include <cstdint>

#include "core/shell.hpp"

namespace qz {

// Bounds each stage of the identify probe and the direct read's status wait. Ten hundredths is a
// tenth of a second.
inline constexpr std::uint16_t kProbeTimeout = 10;  // hundredths of a second

void runStartupProbes(Shell& sh);
bool isDriveLetterValid(Shell& sh, char letter);
void findLastDriveLetter(Shell& sh);
// Returns the hundredths since start, modulo 65536. Passing 0 yields a mark to pass back later.
std::uint16_t hundredthsSince(Shell& sh, std::uint16_t start);
bool hasBootSignature(const Shell& sh);
void resetDisk(Shell& sh, std::uint8_t drive);
void readSectorBios(Shell& sh, std::uint8_t drive, std::uint8_t head, std::uint16_t cylinder,
                    std::uint8_t sector, std::uint8_t count);
void readSectorDirect(Shell& sh, std::uint8_t drive, std::uint8_t head, std::uint16_t cylinder,
                      std::uint8_t sector, std::uint8_t count);
void readSector(Shell& sh, std::uint8_t drive, std::uint8_t head, std::uint16_t cylinder,
                std::uint8_t sector, std::uint8_t count);
void probeHardDisk(Shell& sh, std::uint8_t drive);
void findActivePartition(Shell& sh, std::uint8_t drive);

}  // namespace qz
