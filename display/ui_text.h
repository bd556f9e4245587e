// The interface text catalog: English is the source; "zh" translates the 20 entries.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace veltrano {

const std::map<std::string, std::string>& UiTextCatalog();
std::string UiText(std::string_view language, std::string_view english);
// The key selector's label: "Key: Auto" translated, or the key's label.
std::string KeyButtonLabel(std::string_view keyId, std::string_view language);

}  // namespace veltrano
