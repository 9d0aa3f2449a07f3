// Composes one catalogue entry as formatted text: a bold centred headline,
// then the sections Title, Author/Editor, Preferred English title/Annotation,
// Lssued year, Country and Categories, each heading larger than its text.
// The four scrambled columns are decoded; a NULL value drops its section
// (the author section always shows).
#pragma once

#include "store/ResultSet.h"

#include <QTextDocument>

namespace canonix::browser {

// Appends the entry under the current row of `entry` (a result set of the
// one-entry statement) at the end of `document`, which should be empty.
void composeEntry(QTextDocument* document, const store::ResultSet& entry);

} // namespace canonix::browser
