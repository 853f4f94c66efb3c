#pragma once

#include "meeting/meeting_readers.h"

namespace quorvel {

/// `list`: one WINDOW line per browser window that shows a document. Changes
/// no application's settings. Ends the process with status 0.
int runList(MeetingReaders& readers);

/// `dump`: the meeting window's tree, one NODE line per element down to depth
/// 80. Status 1 when there is no meeting window. Leaves the settings the
/// window search switched on as they are.
int runDump(MeetingReaders& readers);

/// One NODE line per element of the subtree, parent before children.
void dumpTree(MeetingReaders& readers, const Element& element, int depth);

}  // namespace quorvel
