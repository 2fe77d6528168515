#pragma once
// Name hash of resource keywords: a 64-bit form of Jenkins's lookup2 taken over
// whole wide characters. The registry hashes every keyword it stores or looks up.

#include <cstdint>

// Hashes the first `length` characters of `text` (which need not be terminated;
// with length 0 it is not read).
uint64_t dq_hash(const wchar_t *text, unsigned long length);
