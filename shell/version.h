// The desktop's version and the maker's particulars, as the About box shows them.
#pragma once

namespace shell {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionRevision = 0;

inline constexpr const char* kMakerName = "Velastro Software";
// An address that names no place (no Italian postcode is 00000) and a number from the range that
// the British regulator keeps for fiction and never assigns (020 7946 0000-0999).
inline constexpr const char* kMakerAddress =
    "Via dell'Esempio 1, 00000 Localit\xE0 Immaginaria - Tel. +44 20 7946 0000";

}  // namespace shell
