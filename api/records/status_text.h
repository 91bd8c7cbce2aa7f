// Texts of status entries: copies cut to the entry's size without splitting
// a character, and catalog texts in the client's character set.
#ifndef QX_API_RECORDS_STATUS_TEXT_H
#define QX_API_RECORDS_STATUS_TEXT_H

#include <cstddef>
#include <string>

namespace qxapi {

// Longest text of a status entry and of the catalog helpers' buffers.
constexpr size_t kStatusTextMax = 255;

// The length of `text` cut to at most `max` bytes, never inside a character
// of the client character set.
size_t CutLength(const char *text, size_t max);

// Copies `text` (cut to `max` bytes) into `out`, which holds max + 1 bytes.
void CopyCut(char *out, const char *text, size_t max);

// Takes a text of the catalog (a LocalAlloc block, freed here) as the text to
// hand to callers: in UTF-8 in UTF-8 mode, else in the client character set
// (code page text becomes UTF-8 for a UTF-8 client).
std::string TakeCatalogText(char *text);

}  // namespace qxapi

#endif
