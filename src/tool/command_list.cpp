#include "tool/command.h"

namespace bw {

// Each defined in its command's own file.
extern const ToolCommand kNamesCommand;
extern const ToolCommand kCheckCommand;
extern const ToolCommand kConvertCommand;
extern const ToolCommand kExtractCommand;
extern const ToolCommand kComposeCommand;
extern const ToolCommand kRenameCommand;
extern const ToolCommand kSplitCommand;
extern const ToolCommand kDupsCommand;
extern const ToolCommand kDiffCommand;

namespace {

// In the order of the overall help.
constexpr const ToolCommand* kCommands[] = {
    &kNamesCommand,  &kCheckCommand, &kConvertCommand, &kExtractCommand, &kComposeCommand,
    &kRenameCommand, &kSplitCommand, &kDupsCommand,    &kDiffCommand,
};

}  // namespace

std::span<const ToolCommand* const> ToolCommands() {
    return kCommands;
}

}  // namespace bw
