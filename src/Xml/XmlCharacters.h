#pragma once
// The characters an XML 1.0 document may hold: tab, LF, CR, U+0020 to
// U+D7FF, U+E000 to U+FFFD, and the planes beyond as surrogate pairs.
// Anything else written into a document makes it unreadable, and MSXML
// writes it without complaint.

#include "WideString.h"

namespace Tesmar {

bool IsXmlText(const WideString& text);

// text without the characters a document may not hold (controls, U+FFFE,
// U+FFFF, unpaired surrogates): for names and labels that come from
// outside and are stored in documents later.
WideString WithoutNonXmlCharacters(const WideString& text);

} // namespace Tesmar
