#pragma once

#include <string>

#include "core/patch_names.h"

namespace bw {

// What is wrong with a NAME given, for a usage message: "NAME is empty", "NAME has more than
// 18 characters", or "NAME holds 'x', which is not in the D-50's character table (space, A-Z,
// a-z, 0-9, -)", a character other than printable ASCII given byte by byte as \xHH so that no
// name can drive the terminal. Empty for a name that encodes.
std::string NameProblem(const EncodedName& name);

}  // namespace bw
