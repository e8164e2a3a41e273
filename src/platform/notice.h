// Start-up errors where the user looks: a program started from a desktop
// icon or at login has nobody reading its standard error.
#pragma once

#include <string_view>

namespace kestrune::platform {

// Shows text in a message box titled "Kestrune" when standard error reaches
// nobody: on Windows when there is no console and no redirected stderr, on
// Linux when stderr is not a terminal and a desktop is there. Returns once
// the box is closed, at once when none is shown. The caller prints the text
// to stderr itself.
void ShowStartError(std::string_view text);

}  // namespace kestrune::platform
