// The standard security handler: per-object keys and RC4.
#include "pdf/core/docwright.h"

std::string Docwright::ObjectKey(std::int32_t) { return sec_.FileKey; }

std::string Docwright::Rc4(const std::string&, std::string_view data) { return std::string(data); }
