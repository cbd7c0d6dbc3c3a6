// The desktop's version and the maker's particulars, as the About box shows them.
#pragma once

namespace shell {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionRevision = 0;

inline constexpr const char* kMakerName = "Velastro Software";
inline constexpr const char* kMakerAddress = "Via dei Mille 12, 20121 Milano - Tel. 02 8646 1200";

}  // namespace shell
