// The settings file: the user's choices (app/choices.h) stored as JSON in settings.json
// of the settings folder, written whole (a temporary file, then renamed) whenever one
// changes, read at start. A member that is missing, of the wrong type or out of range
// keeps its default; the command-line modes read none of this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/choices.h"

namespace veltrano {

// Reads settings.json's text; every member it cannot use is named in `problems`.
Choices ParseSettings(std::string_view text, std::vector<std::string>& problems);
std::string SettingsJson(const Choices& choices);

// The file in the settings folder; false (and defaults) when it is missing. `problems`
// as above, and when the file cannot be read or parsed.
bool LoadSettings(Choices& choices, std::vector<std::string>& problems);
// False when the folder or the file cannot be written (settings are then not kept). The
// file is written under a name of this process and renamed into place.
// A file that another program holds (Windows) is tried again for up to `retryMs`.
bool SaveSettings(const Choices& choices, unsigned retryMs = 100);
// What to write when this instance's choices went from `base` to `now` while the file
// holds `onDisk` (another instance may have written it): the members this instance
// changed, the file's for the rest.
Choices MergeSettings(const Choices& onDisk, const Choices& base, const Choices& now);

}  // namespace veltrano
