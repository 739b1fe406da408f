#pragma once
// The start and end of the collection documents, shared by the document
// builders (one record each) and the collection writer (many).
#include <string_view>

namespace xml_collection {

inline constexpr std::string_view kMarcxmlStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?> "
    "\r\n<marc:collection xmlns:marc=\"http://www.loc.gov/MARC21/slim\""
    "\r\n     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    "\r\n     xsi:schemaLocation=\"http://www.loc.gov/MARC21/slim "
    "http://www.loc.gov/standards/marcxml/schema/MARC21slim.xsd\">";
inline constexpr std::string_view kMarcxmlEnd = "\r\n</marc:collection>";

inline constexpr std::string_view kModsStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?> "
    "\r\n<modsCollection xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    "\r\n     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    "\r\n     xmlns=\"http://www.loc.gov/mods/v3\""
    "\r\n     xsi:schemaLocation=\"http://www.loc.gov/mods/v3 "
    "http://www.loc.gov/standards/mods/v3/mods-3-2.xsd\">";
inline constexpr std::string_view kModsEnd = "\r\n</modsCollection>";

}  // namespace xml_collection
