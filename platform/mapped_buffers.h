#pragma once

namespace pavek {

// From now on, buffers of 1 MiB or more come from the system and go back to it when freed.
// By default the allocator raises that size to the largest buffer freed so far, and then keeps
// ever larger buffers in the arena of the thread that made them: with several workers each
// arena kept its own share, and a compressed backup of large files with 8 workers peaked at
// 80 MB where the same backup with this setting peaked at 28. The setting is the process's;
// the backup's workers make it, once. (A restore's workers do not: their forms of up to a few
// MiB, mapped and unmapped one by one, cost half as much system time again.)
void KeepLargeBuffersMapped();

}  // namespace pavek
